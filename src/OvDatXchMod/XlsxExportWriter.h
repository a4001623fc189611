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
#include <vector>

#include "OrvoCmnDll/foundation/OXSheetText.h"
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
    int End() override;
    int CutValues() const override { return m_cut; }

private:
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::vector<ExportColumn> m_columns;
    // The columns' names as the record bags store them.
    std::vector<CString> m_keys;
    // A cell's text as UTF-8; keeps its room from cell to cell.
    std::string m_utf8;
    std::vector<bool> m_warned;
    int m_cut = 0;
    unsigned int m_row = 0;
    CString m_path;
    // The file being written beside the target until End renames it.
    std::filesystem::path m_part;
};

}  // namespace DATAEXCHANGE
