// COXCsvSheetReader: one worksheet from a comma-separated text file, as a spreadsheet opens a
// ".csv" file. Records are read by the CSV reader (COXCsvFile: the encoding of a byte-order mark,
// else UTF-8 when the whole file is, else GB18030; quoted fields may hold commas, quotes and line
// breaks); each record is a row, each field a text cell with the blanks the file wrote around an
// unquoted one, and a record with fewer or more fields than the others keeps its own. The sheet
// is named by the file title given.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/OXSheetCells.h"

class COXCsvSheetReader {
public:
    // The records of the file into sheets (one sheet); false with a description in error: a file
    // that cannot be read, a record over the reader's bound, more rows or columns than a sheet
    // holds. A file that ends inside quotes keeps the text read, as spreadsheets keep it.
    static bool Read(const CString& path, const CString& title, std::vector<COXSheetData>& sheets,
                     CString& error);
};
