// COXImpExcelCfgModel: the import choice behind the import dialog: the workbook's sheets, a
// preview of the chosen sheet (at most 20 data rows, the last read at the top) and, for each
// template field (not owned), the header name of the Excel column that feeds it. After a passing
// Check the field map holds "FieldName" -> header name for each field with a column.
// Not thread-safe; used by the thread that shows the dialog.
#pragma once

#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class ISysTableField;

namespace DATAEXCHANGE {

class COXImpExcelCfgModel {
public:
    static constexpr int kPreviewRows = 20;

    void AddField(ISysTableField* field);
    void SetWorkbookPath(const wchar_t* path) { m_path = path ? path : L""; }
    CString GetWorkbookPath() const { return m_path; }
    // Opens the workbook, lists its sheets and previews the first. 1, or 0 with the error text
    // (GetLoadError): "ID_IMPORTCONFIG_ACCESSOR" without the workbook class, else
    // "打开Excel文件失败,错误:%s" with the reader's text; the sheet list is then empty.
    int Load();
    CString GetLoadError() const { return m_loadError; }
    CStringArray& GetSheetNames() { return m_sheets; }
    // Previews the sheet and offers its header names; 0 (the previous preview kept) when the
    // name is empty or the sheet cannot be read. Each field's column is chosen anew: the header
    // equal to its caption, else to its name in any case, else none.
    int SelectSheet(const wchar_t* name);
    CString GetSheetName() const { return m_sheet; }
    const std::vector<CString>& GetHeaderNames() const { return m_headers; }
    int GetPreviewRowCount() const { return static_cast<int>(m_preview.size()); }
    int GetPreviewColumnCount() const { return static_cast<int>(m_headers.size()); }
    // Row 0 at the top; empty text outside the preview.
    CString GetPreviewCell(int row, int column) const;
    // Every header name followed by ";".
    CString GetChoiceText() const;

    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    ISysTableField* GetField(int row) const;
    CString GetCaption(int row) const;
    // Non-zero "IsNotNull" or "ChkExistFlag", unless "PrimaryFlag" (the store numbers the key).
    int IsRequired(int row) const;
    // The column of a field row: a name equal to a header but for case or blanks around it takes
    // the header's spelling; any other text is kept as given.
    void SetColumn(int row, const wchar_t* headerName);
    CString GetColumn(int row) const;
    // 1 with the field map filled; 0 with the message: no sheet ("ID_IMPORTCONFIG_NEEDSHEETNAME")
    // or a required field without a column ("ID_IMPORTCONFIG_NEEDFIELDMAP" with its caption).
    int Check(CString& message);
    COXObject& GetFieldMap() { return m_fieldMap; }

private:
    CString m_path;
    CString m_loadError;
    CStringArray m_sheets;
    CString m_sheet;
    std::vector<CString> m_headers;
    std::vector<std::vector<CString>> m_preview;
    std::vector<ISysTableField*> m_fields;
    std::vector<CString> m_columns;
    COXObject m_fieldMap;
};

}  // namespace DATAEXCHANGE
