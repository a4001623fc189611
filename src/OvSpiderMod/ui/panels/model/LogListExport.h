// CLogListExport: the file forms of a saved gathering log. Text: every cell followed by one tab,
// no header, lines joined by CR LF in the ANSI code page.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderLogList {

class CLogListExport {
public:
    using Rows = std::vector<std::vector<CString>>;

    static CStringArray ToTabLines(const Rows& rows);
    // Writes the text form to path (created or truncated); 1 when written, and the file may
    // then be opened once (SpiderUi::OpenFile).
    static int WriteTextFile(const CString& path, const Rows& rows);
    // The save dialog's filter (section "SPIDERCLIENT_SPIDERTASKLIST").
    static CString GetFileFilter();
    // The lower-case extension of path; "txt" put on a name without one.
    static CString NormaliseSavePath(CString& path);
};

}  // namespace SpiderLogList
