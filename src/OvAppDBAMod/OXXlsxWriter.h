// COXXlsxWriter: worksheets written as an .xlsx file through libxlsxwriter, in constant-memory
// mode (rows in order, the temporary files beside the target). Texts stay texts and numbers
// numbers (texts as COXSheetText::ToCell gives them), dates numbers shown as "yyyy-mm-dd", or
// "yyyy-mm-dd hh:mm:ss" with a clock time; no other styles are written.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/OXSheetCells.h"

class COXXlsxWriter {
public:
    struct Sheet {
        CString name;
        const COXSheetCells* cells;
    };
    // Writes the sheets in order to the path (an empty list writes one empty "Sheet1"). false
    // with a description in error; a file begun is then removed.
    static bool Write(const CString& path, const std::vector<Sheet>& sheets, CString& error);
};
