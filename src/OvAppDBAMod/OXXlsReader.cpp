// The worksheets of an old .xls workbook, through FreeXL.
#include "OvAppDBAMod/OXXlsReader.h"

#include <freexl.h>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/OXXlsFormulas.h"

namespace {

// Closes the workbook on every return path of Read, including failures in the middle of a sheet.
struct Handle {
    const void* xls = nullptr;
    ~Handle() {
        if (xls)
            freexl_close(xls);
    }
};

// Fills the cells FreeXL left empty with the formula results read for the same sheet.
void AddFormulaResults(COXSheetData& sheet, const std::string& name,
                       std::vector<COXXlsFormulaSheet>& formulas) {
    for (COXXlsFormulaSheet& results : formulas) {
        // Matched by name, not by position: the formula list holds only worksheets and leaves out
        // those with a bad offset, so its indexes need not follow FreeXL's.
        if (results.name != name)
            continue;
        for (const COXCellRow& row : results.cells.Rows())
            for (const COXCell& cell : row.cells) {
                // A value FreeXL did give wins; a missing cell and one of kind empty both count as
                // unfilled.
                const COXCell* now = sheet.cells.Find(row.row, cell.column);
                if (now && now->kind != COXCell::empty)
                    continue;
                // Text is fetched through the cells object that holds it and stored anew in the
                // sheet; the other kinds travel as kind and value.
                if (cell.kind == COXCell::text)
                    sheet.cells.SetTextUtf8(row.row, cell.column, results.cells.Utf8(cell));
                else
                    sheet.cells.SetKind(row.row, cell.column, cell.kind, cell.value);
            }
        // The copied results are dropped at once, so they do not stay in memory while the
        // remaining sheets are read.
        results.cells = COXSheetCells();
        return;
    }
}

// Groups FreeXL's codes by what the user can be told; a code outside the groups is shown by its
// number. Inside a sheet, Read puts this text behind the name of the sheet or cell concerned.
CString FreeXLText(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSOPEN", L"the file cannot be opened");
        case FREEXL_INSUFFICIENT_MEMORY:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_NOMEMORY", L"not enough memory");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
        case FREEXL_CFBF_INVALID_SECTOR_SIZE:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSHEADER", L"the compound-file header is invalid");
        case FREEXL_CFBF_READ_ERROR:
        case FREEXL_CFBF_SEEK_ERROR:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_CUTSHORT", L"the file is cut short");
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSCHAINS",
                                            L"the compound file's sector chains are damaged");
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSNOSTREAM",
                                            L"the compound file holds no workbook stream");
        case FREEXL_BIFF_INVALID_BOF:
        case FREEXL_BIFF_INVALID_SST:
        case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        case FREEXL_CRAFTED_FILE:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSSTREAM", L"the workbook stream is damaged");
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSTEXT", L"a text cannot be converted");
        default: {
            CString number;
            number.Format(L"%d", code);
            return COXSheetText::ReaderText(L"ID_WORKBOOK_XLSCODE",
                                            L"the .xls reader cannot read this workbook (code %s)", {number});
        }
    }
}

}  // namespace

// Refuses protected workbooks, then copies each sheet cell by cell and fills the gaps at formulas
// from a second reading of the file. On false, sheets is empty and error holds the text; on true,
// error is left as it came. encrypted may be null; it is set to true only for the two password
// refusals, so a caller can tell them from damage.
bool COXXlsReader::Read(const CString& path, std::vector<COXSheetData>& sheets, CString& error,
                        bool* encrypted) {
    sheets.clear();
    if (encrypted)
        *encrypted = false;
    Handle handle;
    int code = freexl_open(ToFsPath(path).c_str(), &handle.xls);
#ifdef FREEXL_CRYPTED_FILE
    // Compiled only where FreeXL's header defines this code. It must precede the general check
    // below, which would report a plain reader error and leave encrypted false.
    if (code == FREEXL_CRYPTED_FILE) {
        if (encrypted)
            *encrypted = true;
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_PROTECTED",
                                         L"password-protected workbooks cannot be opened here");
        return false;
    }
#endif
    if (code != FREEXL_OK) {
        error = FreeXLText(code);
        return false;
    }
    // FreeXL stops at a chart's records and answers success without a workbook.
    if (!handle.xls) {
        error = COXSheetText::ReaderText(
            L"ID_WORKBOOK_XLSCHARTS",
            L"\"%s\" cannot be read: the .xls reader stops at the charts in it. Save "
            L"the workbook as .xlsx in a spreadsheet program and import that file",
            {PathFileName(path)});
        return false;
    }
    unsigned int info = 0;
    // Catches protected workbooks that open without an error. A failed query is not taken as a
    // refusal: reading goes on.
    if (freexl_get_info(handle.xls, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        if (encrypted)
            *encrypted = true;
        error = COXSheetText::ReaderText(L"ID_WORKBOOK_PROTECTED",
                                         L"password-protected workbooks cannot be opened here");
        return false;
    }
    unsigned int count = 0;
    if ((code = freexl_get_info(handle.xls, FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK) {
        error = FreeXLText(code);
        return false;
    }
    // Read once for all sheets, by opening the file a second time. An empty list is no failure:
    // the cells FreeXL left empty then stay empty.
    std::vector<COXXlsFormulaSheet> formulas = ReadXlsFormulaResults(path);
    // FreeXL takes a 16-bit sheet index; without the limit, index 65536 would be cast to 0 and
    // read the first sheet again.
    for (unsigned int index = 0; index < count && index <= 0xFFFF; ++index) {
        COXSheetData sheet;
        const char* name = nullptr;
        const auto sheetIndex = static_cast<unsigned short>(index);
        // The dimension and cell calls below refer to the selected sheet, so selecting has to come
        // before them. The || stops at the first failure, which keeps its code for the message.
        if ((code = freexl_get_worksheet_name(handle.xls, sheetIndex, &name)) != FREEXL_OK ||
            (code = freexl_select_active_worksheet(handle.xls, sheetIndex)) != FREEXL_OK) {
            CString number;
            number.Format(L"%u", index + 1);
            error = COXSheetText::ReaderText(L"ID_WORKBOOK_SHEETNUMBER", L"sheet %s: %s",
                                             {number, FreeXLText(code)});
            // Sheets already read are given up, so a caller does not get part of a workbook.
            sheets.clear();
            return false;
        }
        sheet.name = CString::FromUtf8(name ? name : "");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if ((code = freexl_worksheet_dimensions(handle.xls, &rows, &columns)) != FREEXL_OK) {
            error = COXSheetText::ReaderText(L"ID_WORKBOOK_SHEET", L"sheet \"%s\": %s",
                                             {sheet.name, FreeXLText(code)});
            sheets.clear();
            return false;
        }
        // A longer sheet is cut to the limit without an error, as the column loop does with a
        // wider one.
        if (rows > static_cast<unsigned int>(COXSheetCells::kMaxRows))
            rows = COXSheetCells::kMaxRows;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns && c < COXSheetCells::kMaxColumns; ++c) {
                FreeXL_CellValue cell;
                // One unreadable cell fails the whole workbook. The message counts from 1: r = 4
                // and c = 2 give row 5, column 3.
                if ((code = freexl_get_cell_value(handle.xls, r, c, &cell)) != FREEXL_OK) {
                    CString rowNumber, columnNumber;
                    rowNumber.Format(L"%u", r + 1);
                    columnNumber.Format(L"%u", static_cast<unsigned>(c) + 1);
                    error = COXSheetText::ReaderText(L"ID_WORKBOOK_XLSCELL",
                                                     L"sheet \"%s\", row %s, column %s: %s",
                                                     {sheet.name, rowNumber, columnNumber, FreeXLText(code)});
                    sheets.clear();
                    return false;
                }
                // FreeXL counts from 0, the sheet's cells from 1 like the formula results, so
                // AddFormulaResults can compare positions directly.
                const int row = static_cast<int>(r) + 1, column = c + 1;
                switch (cell.type) {
                    case FREEXL_CELL_INT:
                        sheet.cells.SetInteger(row, column, cell.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        sheet.cells.SetNumber(row, column, cell.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        sheet.cells.SetTextUtf8(row, column,
                                                cell.value.text_value ? cell.value.text_value : "");
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME: {
                        COleDateTime date;
                        // FreeXL hands dates over as text; parsing turns them into the day count
                        // that formula dates use too. A text that does not parse leaves the cell
                        // unset.
                        if (cell.value.text_value &&
                            date.ParseDateTime(CString::FromUtf8(cell.value.text_value)))
                            sheet.cells.SetDate(row, column, static_cast<double>(date));
                        break;
                    }
                    default:  // empty, or a formula whose result FreeXL does not give
                        break;
                }
            }
        // Comes after the cell loop, because only then is it known which cells FreeXL left empty.
        // The raw name is passed because the formula sheets carry theirs in UTF-8.
        AddFormulaResults(sheet, name ? name : "", formulas);
        sheets.push_back(std::move(sheet));
    }
    return true;
}
