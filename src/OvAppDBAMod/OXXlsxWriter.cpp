// Worksheets written as an .xlsx file through libxlsxwriter.
#include "OvAppDBAMod/OXXlsxWriter.h"

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/NumberLocale.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/OXXlsxReader.h"
#include "OvAppDBAMod/OXXlsxStreamCells.h"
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

// The workbook of the target with the writers' options, its temporary files in folder (which
// the library keeps a pointer to), and the date formats when asked; null when the library cannot make it.
lxw_workbook* NewWorkbook(const std::string& target, std::string& folder, DateFormats* dates) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    lxw_workbook* workbook = workbook_new_opt(target.c_str(), &options);
    if (!workbook)
        return nullptr;
    if (dates) {
        dates->day = workbook_add_format(workbook);
        format_set_num_format(dates->day, "yyyy-mm-dd");
        dates->clock = workbook_add_format(workbook);
        format_set_num_format(dates->clock, "yyyy-mm-dd hh:mm:ss");
    }
    return workbook;
}

std::string FolderOf(const CString& path) {
    const CString parent = PathFolder(path);
    return ToFsPath(parent.IsEmpty() ? CString(L".") : parent).string();
}

// Closes (and frees) the workbook whose sheets are written, and checks the file; false with the
// reason in error (ok false: error given already), the file then removed.
bool CloseWorkbook(lxw_workbook* workbook, const CString& path,
                   const std::vector<COXSheetText::SheetRows>& written, bool ok, CString& error) {
    const std::size_t footer = ok ? XlsxSheetRows::Footer() : 0;
    const lxw_error closed = workbook_close(workbook);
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
        std::filesystem::remove(ToFsPath(path), code);
    }
    return ok;
}

}  // namespace

// SixteenDigits by the number's shortest form.
bool xlsx_cells::SixteenDigitsWritten(double value) {
    char text[32];
    const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    int digits = 0;
    for (const char* p = text; p < end && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    return digits <= 16;
}

bool COXXlsxWriter::Write(const CString& path, const std::vector<Sheet>& sheets, CString& error) {
    const std::string target = ToFsPath(path).string();
    std::string folder = FolderOf(path);
    // The library prints numbers with the C library's printf: the same workbook under any locale.
    const CNumbersAsC numbers;
    const CNumbersAsC::Scope numbersInScope(numbers);
    DateFormats dates;
    lxw_workbook* workbook = NewWorkbook(target, folder, &dates);
    if (!workbook) {
        error = L"the workbook cannot be made";
        return false;
    }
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
    return CloseWorkbook(workbook, path, written, ok, error);
}

COXXlsxStream::~COXXlsxStream() {
    Drop();
}

bool COXXlsxStream::Begin(const CString& path, const CString& sheet) {
    Drop();
    m_folder = FolderOf(path);
    const CNumbersAsC::Scope numbersInScope(m_numbers);
    m_workbook = NewWorkbook(ToFsPath(path).string(), m_folder, nullptr);  // no dates are handed
    if (m_workbook)
        m_sheet = workbook_add_worksheet(m_workbook, sheet.ToUtf8().str().c_str());
    if (!m_sheet) {
        Drop();
        return false;
    }
    m_path = path;
    m_name = sheet;
    m_row = m_column = 0;
    m_error.Empty();
    return true;
}

void COXXlsxStream::Drop() {
    if (m_sheet && m_sheet->optimize_tmpfile) {
        // Only the library's close takes the rows' temporary file away.
        std::fclose(m_sheet->optimize_tmpfile);
        m_sheet->optimize_tmpfile = nullptr;
    }
    if (m_workbook)
        lxw_workbook_free(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
}

bool COXXlsxStream::InNewRow(int row, int column, const char* text, double value) {
    m_row = row;
    m_column = column;
    // The library writes the row before now.
    const CNumbersAsC::Scope numbersInScope(m_numbers);
    const auto at = static_cast<lxw_row_t>(row - 1);
    const auto to = static_cast<lxw_col_t>(column - 1);
    Handed(text ? worksheet_write_string(m_sheet, at, to, text, nullptr)
                : worksheet_write_number(m_sheet, at, to, value, nullptr));
    return true;
}

void COXXlsxStream::Failed(int code) {
    if (m_error.IsEmpty())
        m_error = L"sheet \"" + m_name + L"\", cell " + CellName(m_row - 1, m_column - 1) + L": " +
                  LibraryError(static_cast<lxw_error>(code));
}

bool COXXlsxStream::TakeBack(COXSheetCells& cells, CString& error) {
    if (!m_sheet)
        return true;
    bool ok = m_error.IsEmpty();
    if (!ok)
        error = m_error;
    FILE* file = m_sheet->optimize_tmpfile;
    if (ok && file) {
        {
            const CNumbersAsC::Scope numbersInScope(m_numbers);
            if (m_sheet->optimize_row)
                lxw_worksheet_write_single_row(m_sheet);
        }
        ok = std::fflush(file) == 0 && !std::ferror(file) && fseeko(file, 0, SEEK_SET) == 0;
        if (!ok)
            error = L"sheet \"" + m_name + L"\": its rows cannot be read back";
        // Whole rows a block at a time: a text's "<" is escaped, so "</row>" ends a row.
        std::string rows;
        std::vector<char> block(1 << 20);
        while (ok) {
            const size_t got = std::fread(block.data(), 1, block.size(), file);
            rows.append(block.data(), got);
            const size_t end = got ? rows.rfind("</row>") : std::string::npos;
            if (end != std::string::npos) {
                ok = COXXlsxReader::ReadRows(std::string_view(rows).substr(0, end + 6), m_name, cells, error);
                rows.erase(0, end + 6);
            }
            if (got < block.size()) {
                if (ok && (std::ferror(file) || !rows.empty())) {
                    error = L"sheet \"" + m_name + L"\": its rows cannot be read back";
                    ok = false;
                }
                break;
            }
        }
    }
    Drop();
    return ok;
}

bool COXXlsxStream::Finish(CString& error) {
    if (!m_workbook) {
        error = L"the workbook cannot be made";
        return false;
    }
    const CNumbersAsC::Scope numbersInScope(m_numbers);
    bool ok = m_error.IsEmpty();
    if (!ok)
        error = m_error;
    std::vector<COXSheetText::SheetRows> written;
    bool failed = false;
    if (ok)
        written.push_back(XlsxSheetRows::Flush(m_sheet, failed));
    if (ok && failed) {
        error = L"sheet \"" + m_name + L"\": its rows cannot be written";
        ok = false;
    }
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr;
    m_sheet = nullptr;
    return CloseWorkbook(workbook, m_path, written, ok, error);
}
