// CXlsxExportWriter: an export written as a real .xlsx workbook through libxlsxwriter in
// constant-memory mode: one sheet "EXPORTCONTENT", a bold header row of the captions, columns of
// their width in pixels. A value of an integer or double column that reads wholly as a number of
// at most 15 significant digits is written as a number; a value of a date-time column that reads
// as one from 1900-03-01 on as a date ("yyyy-mm-dd", with " hh:mm:ss" when it has a time of day);
// any other value as text, never as a formula. Texts keep every character XML can hold (U+FFFE
// and U+FFFF are dropped; "_xHHHH_" is escaped so that it reads back as written); a text over
// 32,767 UTF-16 units is cut so that it ends with "…" within that limit, with one WARN line per
// column. The workbook is written beside the target and renamed over it when whole; a failed one
// is removed and leaves an older file unchanged. Used by one thread at a time.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/NumberLocale.h"
#include "OvDatXchMod/IExportWriter.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace DATAEXCHANGE {

class CXlsxExportWriter : public IExportWriter {
public:
    static constexpr int kMaxText = COXSheetText::kMaxCellText;

    CXlsxExportWriter() = default;
    ~CXlsxExportWriter() override;
    CXlsxExportWriter(const CXlsxExportWriter&) = delete;
    CXlsxExportWriter& operator=(const CXlsxExportWriter&) = delete;

    int Begin(const CString& path, const std::vector<ExportColumn>& columns) override;
    int WriteRecord(COXObject* record) override;
    bool TakesCells() const override { return true; }
    int WriteCells(const ExportCell* cells) override;
    int End() override;
    int CutValues() const override { return m_cut; }

private:
    // A cell as made from a value: a number in a format, or UTF-8 text (cut to the cell's limit).
    struct Made {
        bool number = false;
        double value = 0;
        lxw_format* format = nullptr;
        std::string utf8;
        bool cut = false;
    };
    void MakeValue(size_t c, const CString& stored, Made& made);
    bool WriteMade(size_t c, const Made& made);
    // A value of column c as the record bag holds it; false when it was not written.
    bool WriteValue(size_t c, const CString& stored);
    // The cell c takes the UTF-8 text up to its null byte as it is (COXSheetText::FitsCellAsIs).
    bool WriteUtf8(size_t c, const char* utf8);
    bool Written(size_t c, int result);
    // The library prints numbers with the C library's printf; every call into it is made in this
    // locale, so that the workbook is the same under any number locale.
    CNumbersAsC m_numbers;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::vector<ExportColumn> m_columns;
    // The columns' names as the record bags store them.
    std::vector<CString> m_keys;
    // A value of a row handed over as cells, as wide text where the bag's form is needed.
    CString m_wide;
    std::wstring m_ascii;
    Made m_made;
    // The cells of kept texts (ExportCell::kept), a map a column.
    std::vector<std::unordered_map<const CString*, Made>> m_kept;
    std::vector<bool> m_warned;
    int m_cut = 0;
    unsigned int m_row = 0;
    CString m_path;
    // The file being written beside the target until End renames it.
    std::filesystem::path m_part;
};

}  // namespace DATAEXCHANGE
