// COXHtmlTableReader: one worksheet from the first table of an HTML page, such as the HTML
// export writes. Each tr is a row, each td or th a column (colspan advances by its span); a
// cell's text has its references decoded, runs of white space made one blank, and is trimmed.
// The sheet is named by the first <x:Name> of the page, else by the file title given.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/OXSheetCells.h"

class COXHtmlTableReader {
public:
    // The table of the page text into sheets (one sheet); false with a description in error.
    static bool Read(const CString& text, const CString& title, std::vector<COXSheetData>& sheets,
                     CString& error);
};
