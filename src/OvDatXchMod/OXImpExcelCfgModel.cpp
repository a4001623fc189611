// The import choice.
#include "OvDatXchMod/OXImpExcelCfgModel.h"

#include <initializer_list>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvDatXchMod/ExcelSheetData.h"

namespace DATAEXCHANGE {

namespace {

// Reads the workbook for the import dialog and turns the choice of columns into the field map.
// Fields are added first, as Load selects the first sheet and SelectSheet matches columns only to
// the fields present by then. m_columns runs parallel to m_fields and holds header names, which
// SetColumn may replace. Check tests them against m_headers while filling the map, so the map
// counts only after it has answered 1.
CString ImportText(const wchar_t* id, const wchar_t* fallback) {
    return GetLanguageText(id, fallback, L"DATXCHMODULE_IMPORTCONFIG");
}

}  // namespace

void COXImpExcelCfgModel::AddField(ISysTableField* field) {
    if (!field)
        return;
    m_fields.push_back(field);
    m_columns.emplace_back();
}

int COXImpExcelCfgModel::Load() {
    m_sheets.RemoveAll();
    m_loadError.Empty();
    CExcelWorkbook workbook;
    CString error;
    bool noClass = false;
    if (!workbook.Open(m_path, error, noClass)) {
        if (noClass) {
            m_loadError = ImportText(L"ID_IMPORTCONFIG_ACCESSOR", L"未配置数据库连接接口");
        } else {
            m_loadError.Format(ImportText(L"ID_IMPORTCONFIG_OPENFAILED", L"打开Excel文件失败,错误:%s"),
                               error.GetString());
        }
        return 0;
    }
    workbook.File()->GetSheetNames(m_sheets);
    // SelectSheet's result is not passed on: Load answers 1 for a workbook that opens, even when
    // it lists no sheet.
    if (m_sheets.GetCount() > 0)
        SelectSheet(m_sheets[0]);
    return 1;
}

int COXImpExcelCfgModel::SelectSheet(const wchar_t* name) {
    CString sheetName = name ? name : L"";
    if (sheetName.IsEmpty())
        return 0;
    // The workbook is opened anew for each selection, since nothing keeps it open between calls.
    // Every return up to the sheet test leaves the earlier sheet, headers, preview and columns as
    // they were.
    CExcelWorkbook workbook;
    CString error;
    bool noClass = false;
    if (!workbook.Open(m_path, error, noClass))
        return 0;
    IAdoExcelSheet* sheet = workbook.Sheet(sheetName);
    if (!sheet)
        return 0;
    SheetGeometry geometry = GetSheetGeometry(sheet);
    m_headers.clear();
    ReadHeaderMap(sheet, geometry, &m_headers);
    m_preview.clear();
    // With firstDataRow 2 and lastRow 100 this reads rows 2 to 21; with lastRow 4 it reads 2, 3
    // and 4, which the insertion at the front stores as 4, 3, 2.
    for (int row = geometry.firstDataRow;
         row <= geometry.lastRow && row < geometry.firstDataRow + kPreviewRows; ++row) {
        std::vector<CString> cells;
        for (int column = geometry.firstColumn; column <= geometry.lastColumn; ++column)
            cells.push_back(CellText(sheet, row, column));
        m_preview.insert(m_preview.begin(), cells);
    }
    m_sheet = sheetName;
    // A column headed with a field's caption, else its name, feeds it: a workbook the export wrote
    // comes back without choosing every column by hand.
    for (size_t row = 0; row < m_fields.size(); ++row) {
        // Choices made for the earlier sheet are dropped, as its headers need not exist in this
        // one.
        m_columns[row].Empty();
        const CString caption = m_fields[row]->GetFieldChnName();
        const CString name = m_fields[row]->GetFieldName();
        // The caption is tried on the whole list before the name, so it wins even when a header
        // equal to the name comes earlier. The empty test keeps a field without a caption from
        // matching a column without a header.
        for (const CString& header : m_headers)
            if (!caption.IsEmpty() && header == caption) {
                m_columns[row] = header;
                break;
            }
        if (m_columns[row].IsEmpty())
            for (const CString& header : m_headers)
                if (!name.IsEmpty() && header.CompareNoCase(name) == 0) {
                    m_columns[row] = header;
                    break;
                }
    }
    return 1;
}

CString COXImpExcelCfgModel::GetPreviewCell(int row, int column) const {
    if (row < 0 || row >= GetPreviewRowCount() || column < 0 ||
        column >= static_cast<int>(m_preview[row].size()))
        return CString();
    return m_preview[row][column];
}

CString COXImpExcelCfgModel::GetChoiceText() const {
    CString text;
    for (const CString& name : m_headers)
        text += name + L";";
    return text;
}

ISysTableField* COXImpExcelCfgModel::GetField(int row) const {
    return row >= 0 && row < GetFieldCount() ? m_fields[row] : nullptr;
}

CString COXImpExcelCfgModel::GetCaption(int row) const {
    ISysTableField* field = GetField(row);
    return field ? field->GetFieldChnName() : CString();
}

int COXImpExcelCfgModel::IsRequired(int row) const {
    ISysTableField* field = GetField(row);
    // The key is not asked: the store numbers a record given none.
    return field && !field->GetPrimaryFlag() && (field->GetIsNotNull() || field->GetChkExistFlag()) ? 1 : 0;
}

void COXImpExcelCfgModel::SetColumn(int row, const wchar_t* headerName) {
    if (row < 0 || row >= GetFieldCount())
        return;
    CString name = headerName ? headerName : L"";
    // A typed name is cleaned as the headers are and takes the spelling of the header it names
    // in any case (the import's header map ignores ASCII case too).
    const CString typed = CleanHeaderName(name);
    // With a header "Name", a typed "NAME" is stored as "Name"; Check needs this, as it compares
    // exactly.
    for (const CString& header : m_headers)
        if (!typed.IsEmpty() && header.CompareNoCase(typed) == 0) {
            name = header;
            break;
        }
    // Text that names no header is stored as given, and Check then refuses it by name. Null or
    // empty text leaves the field without a column.
    m_columns[row] = name;
}

CString COXImpExcelCfgModel::GetColumn(int row) const {
    return row >= 0 && row < GetFieldCount() ? m_columns[row] : CString();
}

int COXImpExcelCfgModel::Check(CString& message) {
    if (m_sheet.IsEmpty()) {
        message = ImportText(L"ID_IMPORTCONFIG_NEEDSHEETNAME", L"请选择一个EXCEL表单");
        return 0;
    }
    // Cleared so that no key of an earlier choice survives. A refusal further down can leave the
    // map partly filled, with fields that come before the refused one.
    m_fieldMap.RemoveAll();
    for (int row = 0; row < GetFieldCount(); ++row) {
        if (m_columns[row].IsEmpty()) {
            if (IsRequired(row)) {
                // The caption goes in by replacement: a translated text is no format.
                message =
                    COXSheetText::FillIn(ImportText(L"ID_IMPORTCONFIG_NEEDFIELDMAP",
                                                    L"您必须为字段 %s 选择一个EXCEL字段,该字段不允许为空"),
                                         {GetCaption(row)});
                return 0;
            }
            // An optional field without a column gets no key in the map.
            continue;
        }
        // A typed name that heads no column would leave the field empty in every row.
        bool found = false;
        for (const CString& header : m_headers)
            found = found || (!header.IsEmpty() && header == m_columns[row]);
        if (!found) {
            message = COXSheetText::FillIn(
                ImportText(L"ID_IMPORTCONFIG_NOSUCHCOLUMN", L"字段 %s 的EXCEL字段 %s 不是所选表单的列标题"),
                {GetCaption(row), m_columns[row]});
            return 0;
        }
        m_fieldMap.SetAt(m_fields[row]->GetFieldName(), m_columns[row]);
    }
    return 1;
}

}  // namespace DATAEXCHANGE
