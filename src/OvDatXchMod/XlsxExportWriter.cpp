// The .xlsx export writer and the writer choice.
#include "OvDatXchMod/XlsxExportWriter.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <random>
#include <string_view>
#include <system_error>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IDbRowSink.h"
#include "OvAppDBAMod/XlsxSheetRows.h"

namespace DATAEXCHANGE {

namespace {

// The powers of ten that are exact doubles.
constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True when the whole text, white space at either end aside, reads as a finite decimal number
// with a point in any number locale (as TextToDouble reads it up to the end or an embedded null) of
// at most 15 significant digits, the most a cell's number keeps.
bool ReadsAsNumber(std::wstring_view text, double& value) {
    const std::wstring_view space = L" \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::wstring_view::npos)
        return false;
    // A letter or a CJK ideograph starts no finite number (a translated name, a label).
    const wchar_t lead = text[first];
    if ((lead >= L'A' && lead <= L'Z') || (lead >= L'a' && lead <= L'z') ||
        (lead >= 0x4E00 && lead <= 0x9FFF))
        return false;
    const std::wstring_view trimmed = text.substr(first, text.find_last_not_of(space) + 1 - first);
    if (trimmed.find_first_of(L"xX") != std::wstring_view::npos)
        return false;
    int digits = 0;
    bool leading = true;
    for (wchar_t c : trimmed.substr(0, trimmed.find_first_of(L"eE"))) {
        if (c == L'0' && leading)
            continue;
        if (c >= L'1' && c <= L'9')
            leading = false;
        if (!leading && c >= L'0' && c <= L'9')
            ++digits;
    }
    if (digits > 15)
        return false;
    // A plain integer of at most 15 digits is exact as it is.
    const size_t signs = trimmed[0] == L'-' || trimmed[0] == L'+' ? 1 : 0;
    if (trimmed.size() > signs && trimmed.size() <= 16 &&
        std::all_of(trimmed.begin() + signs, trimmed.end(),
                    [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        long long whole = 0;
        for (wchar_t c : trimmed.substr(signs))
            whole = whole * 10 + (c - L'0');
        value = static_cast<double>(whole);
        if (trimmed[0] == L'-')
            value = -value;
        return true;
    }
    // So is a plain decimal (digits and one point) of at most 15 digits and 22 after the point: the
    // quotient of two exact doubles, which the division rounds as TextToDouble rounds the text.
    long long scaled = 0;
    size_t after = 0;
    bool point = false, digit = false;
    size_t at = signs;
    for (; at < trimmed.size(); ++at) {
        const wchar_t c = trimmed[at];
        if (c >= L'0' && c <= L'9') {
            scaled = scaled * 10 + (c - L'0');
            digit = true;
            after += point ? 1 : 0;
        } else if (c == L'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (at == trimmed.size() && digit && after < std::size(kTens)) {
        value = static_cast<double>(scaled) / kTens[after];
        if (trimmed[0] == L'-')
            value = -value;
        return true;
    }
    const wchar_t* const end = trimmed.data() + trimmed.size();
    const wchar_t* stop = nullptr;
    value = TextToDouble(trimmed.data(), &stop);
    return stop && (stop == end || *stop == L'\0') && std::isfinite(value);
}

// True when value is the double of a decimal of at most fifteen significant digits, found by
// scaling it by ten up to fifteen times: a stored number's text (COXStringHelper::NumberText,
// fifteen digits) then reads back as value. False leaves it to that text.
bool IsShortDecimal(double value) {
    if (value == 0)
        return true;
    if (!std::isnormal(value))
        return false;
    const double size = std::fabs(value);
    for (int k = 0; k <= 15; ++k) {
        const double scaled = size * kTens[k];
        if (scaled >= 1e15)
            return false;
        if (scaled == std::floor(scaled))
            return scaled / kTens[k] == size;
    }
    return false;
}

// The HTML table of the workbook class (1040).
class CHtmlExportWriter : public IExportWriter {
public:
    ~CHtmlExportWriter() override { End(); }
    int Begin(const CString& path, const std::vector<ExportColumn>& columns) override {
        IOXWinApp* app = GetAppInterface();
        CObject* object = app ? app->CreateRuntimeObj(1040) : nullptr;
        m_file = dynamic_cast<IAdoExcelFile*>(object);
        if (!m_file) {
            delete object;
            return 0;
        }
        CArray<AdoExcel::_tagExcelColumn> excelColumns;
        for (const ExportColumn& column : columns) {
            AdoExcel::_tagExcelColumn excelColumn;
            excelColumn.strName = column.name;
            excelColumn.strTitle = column.caption;
            excelColumn.nWidth = column.width;
            excelColumns.Add(excelColumn);
        }
        if (!m_file->BeginHtmlExport(path, excelColumns)) {
            m_file->Release();
            m_file = nullptr;
            return 0;
        }
        return 1;
    }
    int WriteRecord(COXObject* record) override { return m_file ? m_file->WriteHtmlRecord(record) : 0; }
    int End() override {
        if (!m_file)
            return 0;
        int ended = m_file->EndHtmlExport();
        m_file->Release();
        m_file = nullptr;
        return ended;
    }

private:
    IAdoExcelFile* m_file = nullptr;
};

// True with the cell's serial day number when the text reads as a date-time that a workbook
// holds as one: from 1900-03-01, where its day numbers meet the days since 1899-12-30.
bool IsExcelDate(const CString& text, double& serial) {
    COleDateTime date;
    if (!date.ParseDateTime(text.GetString()) || date.GetStatus() != COleDateTime::valid)
        return false;
    serial = static_cast<DATE>(date);
    return serial >= 61.0;
}

}  // namespace

std::unique_ptr<IExportWriter> MakeExportWriter(const CString& path) {
    CString extension =
        CString::FromUtf8(std::filesystem::path(path.ToUtf8().GetString()).extension().string());
    if (extension.CompareNoCase(L".xlsx") == 0)
        return std::make_unique<CXlsxExportWriter>();
    return std::make_unique<CHtmlExportWriter>();
}

CXlsxExportWriter::~CXlsxExportWriter() {
    End();
}

int CXlsxExportWriter::Begin(const CString& path, const std::vector<ExportColumn>& columns) {
    End();
    const CNumbersAsC::Scope numbers(m_numbers);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::string tmp = std::filesystem::temp_directory_path().string();
    options.tmpdir = tmp.data();
    // Written beside the target and renamed over it once whole: a failed export leaves no file that
    // looks finished and an older file as it was.
    m_path = path;
    const std::filesystem::path target = ToFsPath(path);
    m_part = target.parent_path() /
             (target.filename().string() + "." + std::to_string(std::random_device()()) + ".part");
    m_workbook = workbook_new_opt(m_part.c_str(), &options);
    if (!m_workbook)
        return 0;
    m_sheet = workbook_add_worksheet(m_workbook, "EXPORTCONTENT");
    if (!m_sheet) {
        workbook_close(m_workbook);
        m_workbook = nullptr;
        std::error_code ignored;
        std::filesystem::remove(m_part, ignored);
        return 0;
    }
    m_columns = columns;
    m_keys.clear();
    for (const ExportColumn& column : columns)
        m_keys.push_back(COXObject::MakeKey(column.name));
    m_warned.assign(columns.size(), false);
    m_kept.assign(columns.size(), {});
    m_cut = 0;
    m_date = workbook_add_format(m_workbook);
    format_set_num_format(m_date, "yyyy-mm-dd");
    m_dateTime = workbook_add_format(m_workbook);
    format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format* bold = workbook_add_format(m_workbook);
    format_set_bold(bold);
    for (size_t c = 0; c < columns.size(); ++c) {
        auto column = static_cast<lxw_col_t>(c);
        worksheet_set_column_pixels(m_sheet, column, column, static_cast<uint32_t>(columns[c].width),
                                    nullptr);
        worksheet_write_string(m_sheet, 0, column, columns[c].caption.ToUtf8().GetString(), bold);
    }
    m_row = 1;
    return 1;
}

int CXlsxExportWriter::WriteRecord(COXObject* record) {
    const CNumbersAsC::Scope numbers(m_numbers);
    if (!m_sheet || !record)
        return 0;
    bool whole = true;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const CString* stored = record->PLookup(m_keys[c]);
        if (stored && !stored->IsEmpty())
            whole = WriteValue(c, *stored) && whole;
    }
    // The row is the record's even when a cell failed, so the next record does not overwrite it.
    ++m_row;
    return whole ? 1 : 0;
}

void CXlsxExportWriter::MakeValue(size_t c, const CString& stored, Made& made) {
    std::wstring_view value = stored.view();
    made.number = true;
    made.format = nullptr;
    made.cut = false;
    if ((m_columns[c].fieldType == 2 || m_columns[c].fieldType == 3) && ReadsAsNumber(value, made.value))
        return;
    if (m_columns[c].fieldType == 1 && IsExcelDate(stored, made.value)) {
        made.format = made.value == std::floor(made.value) ? m_date : m_dateTime;
        return;
    }
    made.number = false;
    made.cut = COXSheetText::ToCell(value, made.utf8);
}

bool CXlsxExportWriter::WriteMade(size_t c, const Made& made) {
    auto column = static_cast<lxw_col_t>(c);
    if (made.number)
        return Written(c, worksheet_write_number(m_sheet, m_row, column, made.value, made.format));
    m_cut += made.cut ? 1 : 0;
    if (made.cut && !m_warned[c]) {
        m_warned[c] = true;
        g_AppLogger.LogWarn(L"Export to %s: values of the column %s are cut at %d characters.",
                            m_path.GetString(), m_columns[c].caption.GetString(), kMaxText);
    }
    return Written(c, worksheet_write_string(m_sheet, m_row, column, made.utf8.c_str(), nullptr));
}

bool CXlsxExportWriter::WriteValue(size_t c, const CString& stored) {
    MakeValue(c, stored, m_made);
    return WriteMade(c, m_made);
}

bool CXlsxExportWriter::WriteUtf8(size_t c, const char* utf8) {
    return Written(c, worksheet_write_string(m_sheet, m_row, static_cast<lxw_col_t>(c), utf8, nullptr));
}

bool CXlsxExportWriter::Written(size_t c, int result) {
    if (result == LXW_NO_ERROR)
        return true;
    g_AppLogger.LogError(L"Export to %s: row %u, column %s was not written: %S", m_path.GetString(),
                         m_row + 1, m_columns[c].caption.GetString(),
                         lxw_strerror(static_cast<lxw_error>(result)));
    return false;
}

int CXlsxExportWriter::WriteCells(const ExportCell* cells) {
    const CNumbersAsC::Scope numbers(m_numbers);
    if (!m_sheet || !cells)
        return 0;
    bool whole = true;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const ExportCell& cell = cells[c];
        const int type = m_columns[c].fieldType;
        const bool numbers = type == 2 || type == 3;
        if (cell.kind == 3) {
            if (!cell.wide || cell.wide->IsEmpty())
                continue;
            if (!cell.kept) {
                whole = WriteValue(c, *cell.wide) && whole;
                continue;
            }
            auto [made, added] = m_kept[c].try_emplace(cell.wide);
            if (added)
                MakeValue(c, *cell.wide, made->second);
            whole = WriteMade(c, made->second) && whole;
        } else if (cell.kind == 1) {
            // The bag's digits: a number of at most 15 digits in a number column, else text.
            const long long v = cell.integer;
            const bool fits = v > -1000000000000000LL && v < 1000000000000000LL;
            if (numbers && fits) {
                whole = Written(c, worksheet_write_number(m_sheet, m_row, static_cast<lxw_col_t>(c),
                                                          static_cast<double>(v), nullptr)) &&
                        whole;
                continue;
            }
            char digits[24];
            const int length = std::snprintf(digits, sizeof digits, "%lld", v);
            if (type == 1) {
                m_wide = CString::FromUtf8(std::string_view(digits, static_cast<size_t>(length)));
                whole = WriteValue(c, m_wide) && whole;
            } else {
                whole = WriteUtf8(c, digits) && whole;
            }
        } else if (cell.kind == 4) {
            // A real number of a number column is written as it is where the bag's digits read
            // back as it; else the bag's text decides, as for a record.
            if (numbers && IsShortDecimal(cell.real)) {
                whole = Written(c, worksheet_write_number(m_sheet, m_row, static_cast<lxw_col_t>(c),
                                                          cell.real == 0 ? 0.0 : cell.real, nullptr)) &&
                        whole;
            } else if (cell.row) {
                cell.row->Text(cell.index, m_wide);
                if (!m_wide.IsEmpty())
                    whole = WriteValue(c, m_wide) && whole;
            }
        } else if (cell.kind == 2 && !cell.utf8.empty()) {
            const std::string_view text = cell.utf8;
            // Only a number column asks whether the text is ASCII.
            const bool ascii = numbers && std::all_of(text.begin(), text.end(), [](char ch) {
                                   return static_cast<unsigned char>(ch) < 0x80;
                               });
            double number = 0;
            if (ascii) {
                m_ascii.assign(text.begin(), text.end());
                if (ReadsAsNumber(m_ascii, number)) {
                    whole = Written(c, worksheet_write_number(m_sheet, m_row, static_cast<lxw_col_t>(c),
                                                              number, nullptr)) &&
                            whole;
                    continue;
                }
            }
            if ((ascii || !numbers) && type != 1 && COXSheetText::FitsCellAsIs(text)) {
                whole = WriteUtf8(c, text.data()) && whole;
            } else if (cell.row) {
                // The bag's text decides: a number, a date or a text that ToCell changes.
                cell.row->Text(cell.index, m_wide);
                if (!m_wide.IsEmpty())
                    whole = WriteValue(c, m_wide) && whole;
            }
        }
    }
    ++m_row;
    return whole ? 1 : 0;
}

int CXlsxExportWriter::End() {
    const CNumbersAsC::Scope numbers(m_numbers);
    if (!m_workbook)
        return 0;
    bool failed = false;
    const COXSheetText::SheetRows rows = XlsxSheetRows::Flush(m_sheet, failed);
    const std::size_t footer = failed ? 0 : XlsxSheetRows::Footer();
    lxw_error result = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    m_date = m_dateTime = nullptr;
    // The library does not see every failed write: the package must also read back as whole.
    CString why = failed                   ? CString(L"the rows cannot be written")
                  : result != LXW_NO_ERROR ? CString::FromUtf8(lxw_strerror(result))
                                           : CString();
    if (why.IsEmpty())
        why = COXSheetText::CheckWrittenWorkbook(FromFsPath(m_part), {rows}, footer);
    std::error_code error;
    if (why.IsEmpty()) {
        std::filesystem::rename(m_part, ToFsPath(m_path), error);
        if (error)
            why = CString::FromUtf8(error.message());
    }
    if (!why.IsEmpty()) {
        std::filesystem::remove(m_part, error);
        g_AppLogger.LogError(L"Export to %s: the workbook was not written: %s", m_path.GetString(),
                             why.GetString());
        return 0;
    }
    return 1;
}

}  // namespace DATAEXCHANGE
