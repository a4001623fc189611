// Worksheets written as an .xlsx file through libxlsxwriter.
#include "OvAppDBAMod/OXXlsxWriter.h"

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/NumberLocale.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/XlsxSheetRows.h"

namespace {

CString LibraryError(lxw_error code) {
    return CString::FromUtf8(lxw_strerror(code));
}

CString CellName(lxw_row_t row, lxw_col_t column) {
    CString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.Insert(0, static_cast<wchar_t>(L'A' + (c - 1) % 26));
    CString name;
    name.Format(L"%s%u", letters.GetString(), static_cast<unsigned>(row) + 1);
    return name;
}

// The number formats of date cells: a whole day, or a day with its clock time.
struct DateFormats {
    lxw_format* day = nullptr;
    lxw_format* clock = nullptr;
};

bool WriteSheet(lxw_worksheet* worksheet, const CString& name, const COXSheetCells& cells,
                const DateFormats& dates, CString& error) {
    std::string text;
    for (const COXCellRow& cellRow : cells.Rows())
        for (const COXCell& cell : cellRow.cells) {
            const auto row = static_cast<lxw_row_t>(cellRow.row - 1);
            const auto column = static_cast<lxw_col_t>(cell.column - 1);
            lxw_error code = LXW_NO_ERROR;
            switch (cell.kind) {
                case COXCell::text: {
                    if (cell.length == 0)
                        break;
                    // The store's UTF-8 ends with a zero byte: most texts go from there unchanged.
                    const std::string_view utf8 = cells.Utf8(cell);
                    const char* written = utf8.data();
                    if (!cell.asIs && !COXSheetText::FitsCellAsIs(utf8)) {
                        COXSheetText::ToCell(cells.Text(cell).view(), text);
                        written = text.c_str();
                    }
                    code = worksheet_write_string(worksheet, row, column, written, nullptr);
                    break;
                }
                case COXCell::number:
                case COXCell::integer:
                    code = worksheet_write_number(worksheet, row, column, cell.value, nullptr);
                    break;
                case COXCell::date:
                    code = worksheet_write_number(
                        worksheet, row, column, cell.value,
                        cell.value == std::floor(cell.value) ? dates.day : dates.clock);
                    break;
                case COXCell::boolean:
                    code = worksheet_write_boolean(worksheet, row, column, cell.value != 0, nullptr);
                    break;
                default:  // empty, and errors, which have no value to write
                    break;
            }
            if (code != LXW_NO_ERROR) {
                error =
                    L"sheet \"" + name + L"\", cell " + CellName(row, column) + L": " + LibraryError(code);
                return false;
            }
        }
    return true;
}

}  // namespace

bool COXXlsxWriter::Write(const CString& path, const std::vector<Sheet>& sheets, CString& error) {
    const std::string target = ToFsPath(path).string();
    const CString parent = PathFolder(path);
    std::string folder = ToFsPath(parent.IsEmpty() ? CString(L".") : parent).string();
    // The library prints numbers with the C library's printf: the same workbook under any locale.
    const CNumbersAsC numbers;
    const CNumbersAsC::Scope numbersInScope(numbers);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    lxw_workbook* workbook = workbook_new_opt(target.c_str(), &options);
    if (!workbook) {
        error = L"the workbook cannot be made";
        return false;
    }
    DateFormats dates;
    dates.day = workbook_add_format(workbook);
    format_set_num_format(dates.day, "yyyy-mm-dd");
    dates.clock = workbook_add_format(workbook);
    format_set_num_format(dates.clock, "yyyy-mm-dd hh:mm:ss");
    bool ok = true;
    COXSheetCells none;
    std::vector<Sheet> list = sheets;
    if (list.empty())
        list.push_back(Sheet{L"Sheet1", &none});
    std::vector<COXSheetText::SheetRows> written;
    for (const Sheet& sheet : list) {
        const std::string name = sheet.name.ToUtf8().str();
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, name.c_str());
        if (!worksheet) {
            error = L"sheet \"" + sheet.name + L"\": the name cannot be written";
            ok = false;
            break;
        }
        if (!WriteSheet(worksheet, sheet.name, *sheet.cells, dates, error)) {
            ok = false;
            break;
        }
        bool failed = false;
        written.push_back(XlsxSheetRows::Flush(worksheet, failed));
        if (failed) {
            error = L"sheet \"" + sheet.name + L"\": its rows cannot be written";
            ok = false;
            break;
        }
    }
    const std::size_t footer = ok ? XlsxSheetRows::Footer() : 0;
    const lxw_error closed = workbook_close(workbook);  // also frees the workbook
    if (ok && closed != LXW_NO_ERROR) {
        error = LibraryError(closed);
        ok = false;
    }
    // The library does not see every failed write: the package must also read back as whole.
    if (ok) {
        error = COXSheetText::CheckWrittenWorkbook(path, written, footer);
        ok = error.IsEmpty();
    }
    if (!ok) {
        std::error_code code;
        std::filesystem::remove(target, code);
    }
    return ok;
}
