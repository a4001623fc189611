// COXXlsxReader: the worksheets of an .xlsx package. xl/workbook.xml gives the sheets in order
// and xl/_rels/workbook.xml.rels their parts (targets relative to xl/ or absolute; a target
// that is missing or leaves the package fails); chart sheets are left out. Shared strings are
// optional. Elements and attributes are matched by local name, part names without regard to
// case. Cell types: s shared string, str and inlineStr text, n (or none) a number, d an ISO date
// as a date cell of its serial number, b boolean, e error; a formula cell has its cached value.
// A number whose cell style (xl/styles.xml) has a date or time format is a date cell: built-in
// formats 14-22 and 45-47 (27-36 and 50-58 in the East Asian editions), or a format code with
// y, m, d, h or s in its first section outside quotes, brackets and escapes.
#pragma once

#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/OXSheetCells.h"

class CZipReader;

class COXXlsxReader {
public:
    // Every worksheet of the open package into sheets; false with a description of the fault
    // in error (sheets then empty).
    static bool Read(const CZipReader& package, std::vector<COXSheetData>& sheets, CString& error);
    // The cells of a run of a sheet's row elements (UTF-8, no shared strings, no styles) added to
    // cells; false with a description naming the sheet in error.
    static bool ReadRows(std::string_view rows, const CString& sheet, COXSheetCells& cells, CString& error);
};

// Whether a number format code shows a date or a clock time (the rule above); whether a built-in
// format id does. The .xls reader asks the same of its formats.
bool IsDateFormatCode(std::wstring_view code);
bool IsBuiltInDateFormat(int id);
