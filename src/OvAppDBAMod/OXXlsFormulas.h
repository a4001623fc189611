// The cached results of the formula cells of an old .xls workbook (BIFF8), which FreeXL reads as
// empty: the compound file's "Workbook" stream is opened with libgsf and its FORMULA records read
// with the STRING records after them. A number in a cell style with a date format is a date (a
// workbook counting from 1904 moved to count from 1899-12-30). A
// file that cannot be read, an older BIFF or a damaged record gives what was read before it:
// the results only fill cells, they never fail an import.
#pragma once

#include <string>
#include <vector>

#include "OvAppDBAMod/OXSheetCells.h"

struct COXXlsFormulaSheet {
    std::string name;  // UTF-8, as the workbook names the sheet
    COXSheetCells cells;
};

// The formula results of each worksheet, in the workbook's order of sheets.
std::vector<COXXlsFormulaSheet> ReadXlsFormulaResults(const CString& path);
// The same from the bytes of a workbook stream.
std::vector<COXXlsFormulaSheet> ReadXlsFormulaStream(const std::string& stream);
