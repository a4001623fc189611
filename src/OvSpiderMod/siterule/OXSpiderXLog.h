// COXSpiderXLog: a set of texts kept in a file, one a line, with a hit count each. Saving keeps
// the entries seen since the file was loaded. Thread safety: the operations may be called from
// any thread; a re-entrant lock of its own guards the entries (the map's members used directly
// are not).
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"

namespace SpiderObjects {

class COXSpiderXLog : public CMap<CString, const wchar_t*, int, int> {
public:
    COXSpiderXLog() = default;
    ~COXSpiderXLog() override;

    // Replaces the entries by the file's lines (path made absolute against the application
    // folder): a line read the first time counts 0, again 1 more. The number of entries.
    int LoadSpiderXLog(const wchar_t* path);
    // Writes the entries counted above 0, one a line; the number written. An empty set writes
    // nothing and leaves the file as it is (0).
    int SaveSpiderXLog(const wchar_t* path);
    // 1 and the count raised when the text is an entry, else 0.
    int IsHasSpiderXLog(const wchar_t* text);
    // 0 when the text is an entry (its count raised); else adds it with count 1 and answers 1.
    // The test and the insert are one step: of threads adding one text, one gets 1.
    int AddSpiderXLog(const wchar_t* text);
    void ClearSpiderXLog();

private:
    CCriticalSection m_lock;
};

}  // namespace SpiderObjects
