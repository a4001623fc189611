// CXlsxExportWriter: an export written as a real .xlsx workbook through libxlsxwriter in
// constant-memory mode: one sheet "EXPORTCONTENT", a bold header row of the captions, columns of
// their width in pixels. A value of an integer or double column that reads wholly as a number is
// written as a number, any other value as text; a text over 32,767 characters is cut there, with
// one WARN line per column. Used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "OvDatXchMod/IExportWriter.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace DATAEXCHANGE {

class CXlsxExportWriter : public IExportWriter {
public:
    static constexpr int kMaxText = 32767;

    CXlsxExportWriter() = default;
    ~CXlsxExportWriter() override;
    CXlsxExportWriter(const CXlsxExportWriter&) = delete;
    CXlsxExportWriter& operator=(const CXlsxExportWriter&) = delete;

    int Begin(const CString& path, const std::vector<ExportColumn>& columns) override;
    int WriteRecord(COXObject* record) override;
    int End() override;

private:
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::vector<ExportColumn> m_columns;
    // The columns' names as the record bags store them.
    std::vector<CString> m_keys;
    // A cell's text as UTF-8; keeps its room from cell to cell.
    std::string m_utf8;
    std::vector<bool> m_warned;
    unsigned int m_row = 0;
    CString m_path;
};

}  // namespace DATAEXCHANGE
