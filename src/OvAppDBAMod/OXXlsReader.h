// COXXlsReader: the worksheets of an old .xls workbook, through FreeXL. Integers, numbers and
// texts keep their kinds; dates and times become date cells of their serial numbers (days since
// 1899-12-30).
// FreeXL gives no formula results: they are read from the workbook's own records
// (OXXlsFormulas.h). FreeXL cannot read a workbook that holds charts: the error names the file
// and asks for it as .xlsx.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/OXSheetCells.h"

class COXXlsReader {
public:
    // Every worksheet of the file into sheets; false with a description in error (sheets then
    // empty). *encrypted is set for a password-protected workbook.
    static bool Read(const CString& path, std::vector<COXSheetData>& sheets, CString& error, bool* encrypted);
};
