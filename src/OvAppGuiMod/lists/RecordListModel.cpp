#include "OvAppGuiMod/lists/RecordListModel.h"

#include <algorithm>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

CRecordListModel::CRecordListModel() = default;

CRecordListModel::~CRecordListModel() = default;

std::vector<CGridColumn> CRecordListModel::BuildColumnPlan(ISysDBGrid* grid, COXListHandler* handler,
                                                           IImageSink* headers, int* imageColumn) {
    std::vector<CGridColumn> columns;
    if (imageColumn)
        *imageColumn = 0;
    if (!grid)
        return columns;
    ILanguagePackage* language = GetLanguagePackage();
    bool imageColumnSet = false;
    CArray<ISysDBGridField*>& fields = grid->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysDBGridField* field = fields[i];
        if (!field || !field->GetVisible() || !COXListHandler::IsFieldPermitted(field))
            continue;
        if (!imageColumnSet && !field->GetRowColHasImage()) {
            imageColumnSet = true;
            if (imageColumn)
                *imageColumn = static_cast<int>(columns.size());
        }
        CGridColumn column;
        column.field = field;
        column.name = field->GetFieldName();
        int width = field->GetColumnWidth();
        column.width = width < 1 || width > 1000 ? 100 : width;
        column.headerImage = handler ? handler->GetGridColumnImage(field, headers) : -1;
        if (!field->GetNotShowColText()) {
            column.title = language ? language->GetLanguageString(field->GetFieldCode(),
                                                                  field->GetFieldTitle(), L"APPGUIDBLIST")
                                    : field->GetFieldTitle();
        }
        column.locked = field->GetColumnLocked();
        column.bold = grid->GetHeaderBold() || field->GetColumnBold();
        int align = field->GetColumnAlign();
        column.align = align == 1 || align == 2 ? align : 0;
        columns.push_back(column);
    }
    return columns;
}

CellEditor CRecordListModel::ChooseCellEditor(ISysDBGridField* field, const CString& value) {
    if (!field)
        return CellEditor::None;
    switch (field->GetInputType()) {
        case 111:
            return CellEditor::Bool;
        case 112: {
            if (field->GetPassword())
                return CellEditor::Password;
            if (field->GetEnableMask() && !field->GetEditMask().IsEmpty() &&
                !field->GetEditTemplate().IsEmpty())
                return CellEditor::Mask;
            int low = field->GetMinSpinValue(), high = field->GetMaxSpinValue();
            int number = COXStringHelper::ParseINT(value);
            if (field->GetEnableSpin() && low < high && number >= low && number <= high)
                return CellEditor::Spin;
            return CellEditor::Text;
        }
        case 113:
            return CellEditor::Choice;
        case 125:
            return field->GetEditDateType() ? CellEditor::Date : CellEditor::Time;
        case 128:
            return CellEditor::Font;
        case 129:
            return CellEditor::Colour;
        case 130:
            return CellEditor::Folder;
        case 131:
            return CellEditor::File;
        default:
            return CellEditor::None;
    }
}

void CRecordListModel::LoadChoiceOptions(ISysDBGridField* field, CStringArray& labels, CUIntArray& values) {
    if (!field)
        return;
    switch (field->GetComboBoxDataSource()) {
        case 0: {
            CStringArray items;
            COXStringHelper::Split(field->GetComboBoxListValue(), L";", items);
            for (INT_PTR i = 0; i < items.GetSize(); ++i) {
                int comma = items[i].Find(L',');
                if (comma < 0)
                    continue;
                labels.Add(items[i].Left(comma));
                values.Add(static_cast<UINT>(COXStringHelper::ParseINT(items[i].Mid(comma + 1))));
            }
            break;
        }
        case 1: {
            IComClientObject* metadata = GetClientObject();
            ISysStatusDict* dict =
                metadata ? metadata->GetSysStatusDict(field->GetComboBoxSGroupID()) : nullptr;
            CArray<COXObject*>* items = dict ? dict->GetItems() : nullptr;
            for (INT_PTR i = 0; items && i < items->GetSize(); ++i) {
                labels.Add(items->GetAt(i)->GetValue(L"STATUSNAME"));
                values.Add(
                    static_cast<UINT>(COXStringHelper::ParseINT(items->GetAt(i)->GetValue(L"SYSRESID"))));
            }
            break;
        }
        case 2: {
            ISQLClient* client = GetSQLClient();
            COXRecordSet rows;
            if (!client || field->GetComboBoxSQL().IsEmpty() ||
                !client->ReadQueryRecords(field->GetComboBoxSQL(), &rows, field->GetComboBoxSQLExePos(),
                                          nullptr, 0))
                break;
            for (int i = 0; i < rows.GetCount(); ++i) {
                labels.Add(rows.GetAt(i)->GetValue(L"OPTIONNAME"));
                values.Add(
                    static_cast<UINT>(COXStringHelper::ParseINT(rows.GetAt(i)->GetValue(L"OPTIONVALUE"))));
            }
            break;
        }
        default:
            break;
    }
}

const CRecordListModel::Row* CRecordListModel::GetRow(int index) const {
    return index >= 0 && index < static_cast<int>(m_rows.size()) ? &m_rows[index] : nullptr;
}

int CRecordListModel::DisplayToRow(int display, CString* groupText) const {
    if (display < 0 || display >= static_cast<int>(m_display.size()))
        return -1;
    if (groupText)
        *groupText = m_display[display].second;
    return m_display[display].first;
}

CString CRecordListModel::GetCellText(int display, int column) const {
    CString group;
    int row = DisplayToRow(display, &group);
    if (row < 0)
        return column == 0 ? group : CString();
    const Row& item = m_rows[row];
    return column >= 0 && column < static_cast<int>(item.cells.size()) ? item.cells[column] : CString();
}

bool CRecordListModel::IsCellEditable(int display, int column) const {
    int row = DisplayToRow(display);
    if (row < 0 || column < 0 || column >= static_cast<int>(m_columns.size()))
        return false;
    ISysDBGridField* field = m_columns[column].field;
    return field && field->GetAllowEdit() &&
           ChooseCellEditor(field, m_rows[row].cells[column]) != CellEditor::None;
}

void CRecordListModel::SetCurrentRow(int row) {
    m_current = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
}

void CRecordListModel::SetSelectedRows(const std::vector<int>& rows) {
    m_selected.clear();
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(m_rows.size()) &&
            std::find(m_selected.begin(), m_selected.end(), row) == m_selected.end())
            m_selected.push_back(row);
    }
}

int CRecordListModel::GetSelectedRowData(CArray<COXObject*>& out) {
    for (int row : m_selected)
        out.Add(m_rows[row].data);
    return static_cast<int>(m_selected.size());
}

COXObject* CRecordListModel::GetSelectedRowData() {
    return m_current >= 0 ? m_rows[m_current].data : nullptr;
}

int CRecordListModel::InitializeListCtrl(ISysDBGrid* grid) {
    DeleteListAllRecords();
    COXBaseListCtrl::InitializeListCtrl(grid);
    m_columns = BuildColumnPlan(grid, GetHandler(), GetListHeaderImages(), &m_imageColumn);
    for (size_t i = 0; i < m_columns.size(); ++i)
        MapFieldColumn(m_columns[i].field, static_cast<int>(i));
    m_groupColumn = -1;
    if (grid && grid->GetGridStyle() == 3) {
        CStringArray names;
        COXStringHelper::Split(grid->GetGroupFields(), L",", names);
        for (INT_PTR i = 0; i < names.GetSize() && m_groupColumn < 0; ++i) {
            CString name = names[i];
            name.Trim();
            if (!name.IsEmpty())
                m_groupColumn = GetDBGridFieldColumn(name);
        }
    }
    return 1;
}

int CRecordListModel::DeleteListAllRecords() {
    m_rows.clear();
    m_display.clear();
    m_selected.clear();
    m_current = -1;
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsCleared();
    return 1;
}

int CRecordListModel::SelectListCtrlAllItems() {
    m_selected.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_selected.push_back(static_cast<int>(i));
    return 1;
}

int CRecordListModel::UnSelectListCtrlAllItems() {
    m_selected.clear();
    return 1;
}

int CRecordListModel::GetGridListSelectedCount() {
    return static_cast<int>(m_selected.size());
}

int CRecordListModel::GetGridListItemCount() {
    return static_cast<int>(m_rows.size());
}

int CRecordListModel::SetGridListSelectedItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return 0;
    m_selected.assign(1, index);
    m_current = index;
    return 1;
}

int CRecordListModel::GetGridListSelectedItem() {
    return m_current < 0 ? 0 : m_current;
}

int CRecordListModel::GetListAllRowData(CArray<COXObject*>& out) {
    for (const Row& row : m_rows)
        out.Add(row.data);
    return static_cast<int>(m_rows.size());
}

CRecordListModel::Row CRecordListModel::MakeRow(COXObject* data, COXObject& record) {
    Row row;
    row.data = data;
    COXListHandler* handler = GetHandler();
    row.cells.reserve(m_columns.size());
    row.cellImages.assign(m_columns.size(), -1);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        ISysDBGridField* field = m_columns[i].field;
        CString value = record.GetValue(field->GetFieldName());
        row.cells.push_back(handler ? handler->TranslateGridColumnRowValue(data, field, value, 0) : value);
        if (handler && field->GetRowColHasImage())
            row.cellImages[i] = handler->GetGridRowColumnImage(field, &record, 0);
    }
    if (handler) {
        row.image = handler->GetGridRowImage(&record);
        row.textColor = handler->GetGridRowTextColor(&record);
        row.backColor = handler->GetGridRowBkgndColor(&record);
        row.bold = handler->GetGridRowBold(&record);
    }
    return row;
}

COXObject* CRecordListModel::CreateListItemRecordRow(COXObject& record, int, int select) {
    auto* data = new COXObject(record);
    if (COXListHandler* handler = GetHandler())
        handler->AdoptRowData(data);
    Row row = MakeRow(data, record);
    // Nesting: a row whose parent id names an earlier row goes below it.
    ISysDBGrid* grid = GetSysDBGrid();
    if (grid && grid->GetGridStyle() == 4) {
        CString rowId = grid->GetRowIDField(), parentId = grid->GetPRowIDField();
        if (!rowId.IsEmpty() && !parentId.IsEmpty()) {
            CString parentKey = record.GetValue(parentId);
            for (const Row& earlier : m_rows) {
                if (!parentKey.IsEmpty() && earlier.data->GetValue(rowId) == parentKey) {
                    row.parent = earlier.data;
                    break;
                }
            }
        }
    }
    m_rows.push_back(std::move(row));
    if (select)
        SetGridListSelectedItem(static_cast<int>(m_rows.size()) - 1);
    return data;
}

COXObject* CRecordListModel::CreateTreeListNodeRecord(COXObject* parentRow, COXObject& record) {
    auto* data = new COXObject(record);
    if (COXListHandler* handler = GetHandler())
        handler->AdoptRowData(data);
    Row row = MakeRow(data, record);
    row.parent = parentRow;
    m_rows.push_back(std::move(row));
    return data;
}

void CRecordListModel::RebuildDisplay() {
    m_display.clear();
    std::vector<int> order;
    order.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].parent)
            order.push_back(static_cast<int>(i));
    }
    if (m_groupColumn < 0) {
        for (int row : order)
            m_display.emplace_back(row, CString());
        return;
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_rows[a].cells[m_groupColumn].Compare(m_rows[b].cells[m_groupColumn]) < 0;
    });
    CString current;
    bool first = true;
    for (int row : order) {
        const CString& key = m_rows[row].cells[m_groupColumn];
        if (first || key != current) {
            m_display.emplace_back(-1, m_columns[m_groupColumn].title + L": " + key);
            current = key;
            first = false;
        }
        m_display.emplace_back(row, CString());
    }
}

CString CRecordListModel::GetGridListFocusCellText() {
    if (m_current < 0 || m_columns.empty())
        return CString();
    return m_rows[m_current].cells.empty() ? CString() : m_rows[m_current].cells[0];
}

int CRecordListModel::FindRowByResInstID(int resId, int insId) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        COXObject* data = m_rows[i].data;
        if (COXStringHelper::ParseINT(data->GetValue(L"PAM_RESID")) == resId &&
            COXStringHelper::ParseINT(data->GetValue(L"PAM_RESINSTID")) == insId)
            return static_cast<int>(i);
    }
    return -1;
}

int CRecordListModel::SelectListCtrlItem(int resId, int insId) {
    int row = FindRowByResInstID(resId, insId);
    if (row < 0)
        return 0;
    if (std::find(m_selected.begin(), m_selected.end(), row) == m_selected.end())
        m_selected.push_back(row);
    m_current = row;
    return 1;
}

COXObject* CRecordListModel::GetGridListRowData(int resId, int insId) {
    int row = FindRowByResInstID(resId, insId);
    return row < 0 ? nullptr : m_rows[row].data;
}

int CRecordListModel::UpdateListItemRecordRow(COXObject& record, int resId, int insId) {
    int index = FindRowByResInstID(resId, insId);
    if (index < 0)
        return 0;
    Row& row = m_rows[index];
    // Only the keys the record has change.
    POSITION pos = record.GetStartPosition();
    while (pos) {
        CString key, value;
        record.GetNextAssoc(pos, key, value);
        row.data->SetAt(key, value);
    }
    Row fresh = MakeRow(row.data, *row.data);
    fresh.parent = row.parent;
    row = std::move(fresh);
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(index);
    return 1;
}

int CRecordListModel::DeleteSelectedListItem() {
    if (m_selected.empty())
        return 0;
    std::vector<int> gone = m_selected;
    std::sort(gone.rbegin(), gone.rend());
    for (int row : gone)
        m_rows.erase(m_rows.begin() + row);
    m_selected.clear();
    m_current = -1;
    RebuildDisplay();
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsAdded();
    return 1;
}

int CRecordListModel::SetDBGridListRowBold(int resId, int insId, int bold) {
    int row = FindRowByResInstID(resId, insId);
    if (row < 0)
        return 0;
    m_rows[row].bold = bold;
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(row);
    return 1;
}

int CRecordListModel::SetDBGridListRowColor(int resId, int insId, int isText, int color) {
    int row = FindRowByResInstID(resId, insId);
    if (row < 0)
        return 0;
    (isText ? m_rows[row].textColor : m_rows[row].backColor) = static_cast<COLORREF>(color);
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(row);
    return 1;
}

int CRecordListModel::MoveSelectedListItem(int up) {
    int row = m_current;
    int to = up ? row - 1 : row + 1;
    if (row < 0 || to < 0 || to >= static_cast<int>(m_rows.size()))
        return 0;
    std::swap(m_rows[row], m_rows[to]);
    SetGridListSelectedItem(to);
    RebuildDisplay();
    return 1;
}

int CRecordListModel::RegisterBuildContextCallBack(ISysActInstContext* context) {
    COXListHandler* handler = GetHandler();
    if (!context || !handler)
        return 0;
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, handler->GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, handler->GetCookie());
    return 1;
}

}  // namespace GridListCtrl
