/*
 * Turns a comma-separated file into one sheet of text cells, a record at a time, with row and
 * column numbers counted from 1. The sheet is built locally and joins the caller's list only after
 * the last record, so a failed read leaves that list as it was and gives its reason in error.
 */
#include "OvAppDBAMod/OXCsvSheetReader.h"

#include <string>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OvAppDBAMod/OXCsvFile.h"

bool COXCsvSheetReader::Read(const CString& path, const CString& title, std::vector<COXSheetData>& sheets,
                             CString& error) {
    COXCsvFile file;
    if (!file.Open(path, 0, &error))
        return false;
    // Each record sets its own width: no record is cut to the first one's.
    file.SetColumnCount(0);
    // A spreadsheet keeps the blanks of an unquoted field.
    file.SetKeepBlanks(true);
    COXSheetData sheet;
    sheet.name = title.IsEmpty() ? CString(L"Sheet1") : title;
    int row = 0;
    for (;;) {
        const int read = file.ReadRecord();
        const int status = file.GetStatus();
        // A zero answer means the end only together with status 0; an overlong record must get
        // past this line to reach its own message.
        if (!read && status == 0)
            break;
        ++row;
        if (status == 7) {
            error =
                COXSheetText::ReaderText(L"ID_WORKBOOK_CSVLONGROW", L"row %s is longer than a record may be",
                                         {CString(std::to_wstring(row))});
            return false;
        }
        if (row > COXSheetCells::kMaxRows) {
            error = COXSheetText::ReaderText(L"ID_WORKBOOK_CSVROWS", L"the file holds more than %s rows",
                                             {CString(std::to_wstring(COXSheetCells::kMaxRows))});
            return false;
        }
        const int columns = file.GetColumnCount();
        for (int c = 0; c < columns; ++c) {
            CString value;
            file.GetField(c, value);
            // Empty fields make no cell and are skipped before the column test, so a row of
            // surplus trailing commas does not fail the read.
            if (value.IsEmpty())
                continue;
            if (c >= COXSheetCells::kMaxColumns) {
                error = COXSheetText::ReaderText(
                    L"ID_WORKBOOK_CSVCOLUMNS", L"row %s holds more than %s columns",
                    {CString(std::to_wstring(row)), CString(std::to_wstring(COXSheetCells::kMaxColumns))});
                return false;
            }
            // Fields count from 0 and cells from 1: field 0 of the first record goes to row 1,
            // column 1.
            sheet.cells.SetText(row, c + 1, value.str());
        }
        // The file ended inside quotes: what was read is the last record.
        if (status == 5)
            break;
    }
    sheets.push_back(std::move(sheet));
    return true;
}
