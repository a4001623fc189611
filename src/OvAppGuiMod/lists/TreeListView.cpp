// CTreeListView: rows, maps, columns, looks, drops and cell edits of the tree-list view.
#include "OvAppGuiMod/lists/TreeListView.h"

#include <algorithm>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoAppLib/OXDraggingContext.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace BCGPListCtrl {

// DropRows works from this snapshot, so a drop can also be described by m_dropResolver without a
// handler or grid at hand. resIds and instIds are comma-separated lists that DropRows splits and
// pairs by position.
void TreeDropSource::FillFrom(COXListHandler& handler, ISysDBGrid& grid) {
    resIds = handler.GetDragResIDs();
    instIds = handler.GetDragInstIDs();
    resId = grid.GetSysResID();
    resPos = grid.GetResAtPos();
    sqlPos = grid.GetDragDropSQLExePos();
    allowZero = grid.GetEnableNullDragDropInsID();
    draggingField = grid.GetDraggingFieldName();
    refTargetField = grid.GetRefTargetFieldName();
}

namespace {

constexpr COLORREF kNoColor = static_cast<COLORREF>(-1);

// A null record gives 0. Callers that need a real id test for a value above 0, so a null record
// and a missing id take the same path.
int IdOf(COXObject* record, const wchar_t* key) {
    return record ? COXStringHelper::ParseINT(record->GetValue(key)) : 0;
}

bool PropTrue(ISysDBGridField* field, const wchar_t* name) {
    return field && COXStringHelper::ParseBOOL(field->GetProp(name).GetString());
}

CString AppFolder() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetAppFilePath() : CString();
}

// Packs the column into the high 32 bits and the row into the low 32, so row 3, column 2 becomes
// 0x0000000200000003. The casts through uint32_t stop a negative row from sign-extending into the
// column half. The row is the visible row index, not the node id.
uint64_t CellKey(int row, int column) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32) | static_cast<uint32_t>(row);
}

}  // namespace

CTreeListView::CTreeListView() = default;

// ScriptField keeps the field object it made last in m_scriptField and releases the one before it
// when it makes another. The last one is still held when the view goes, so it is released here.
CTreeListView::~CTreeListView() {
    if (m_scriptField)
        m_scriptField->Release();
}

// m_rows is indexed by node id while callers speak in visible rows, hence the translation through
// the tree. The pointer refers into m_rows, so do not keep it across InsertRecordRow or
// CopySubtree, which resize that container.
const CTreeListView::Row* CTreeListView::GetRow(int row) const {
    int node = m_tree.NodeOfRow(row);
    return node >= 0 ? &m_rows[node] : nullptr;
}

CString CTreeListView::GetCellText(int row, int column) const {
    const Row* item = GetRow(row);
    return item && column >= 0 && column < static_cast<int>(item->cells.size()) ? item->cells[column]
                                                                                : CString();
}

// Gives -1 both for a cell that holds no check state and for a row or column out of range;
// FillCells starts each cell at -1 and overwrites it just for editable checkbox columns.
int CTreeListView::GetCellCheck(int row, int column) const {
    const Row* item = GetRow(row);
    return item && column >= 0 && column < static_cast<int>(item->checks.size()) ? item->checks[column] : -1;
}

bool CTreeListView::IsTreeStyle() const {
    return GetSysDBGrid() && GetSysDBGrid()->GetGridStyle() == 4;
}

// The selection stores node ids rather than row numbers, so it stays on the same records when
// expanding, collapsing or moving shifts the visible rows.
bool CTreeListView::IsRowSelected(int row) const {
    int node = m_tree.NodeOfRow(row);
    return node >= 0 && std::find(m_selected.begin(), m_selected.end(), node) != m_selected.end();
}

// Callers pass -1 when the change is not tied to one row. RowOfNode also yields -1 for a node
// hidden under a closed parent, so a change to a hidden row sends that same notification.
void CTreeListView::Changed(int row) {
    if (GetRecordListSink())
        GetRecordListSink()->OnRowChanged(row);
}

// For changes in which rows are visible or in what order: expanding, inserting, moving and
// deleting. The sink gets the same OnRowsAdded call for each of these, so it has to read the row
// count again rather than assume growth.
void CTreeListView::Reshaped() {
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsAdded();
}

void CTreeListView::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < static_cast<int>(m_columns.size()))
        m_columns[column].width = width;
}

bool CTreeListView::ToggleRow(int row) {
    int node = m_tree.NodeOfRow(row);
    if (!m_tree.HasChildren(node))
        return false;
    m_tree.SetExpanded(node, !m_tree.IsExpanded(node));
    Reshaped();
    return true;
}

// Translates the grid's row numbers to node ids. Rows beyond the end are dropped and repeated rows
// are stored once, which matters because GetGridListSelectedCount reports the plain size of
// m_selected.
void CTreeListView::SetSelection(const std::vector<int>& rows, int focusRow, int focusColumn) {
    m_selected.clear();
    for (int row : rows) {
        int node = m_tree.NodeOfRow(row);
        if (node >= 0 && std::find(m_selected.begin(), m_selected.end(), node) == m_selected.end())
            m_selected.push_back(node);
    }
    m_focusNode = m_tree.NodeOfRow(focusRow);
    m_focusColumn = focusColumn;
}

// m_selected is in the order of clicking, so the result is rebuilt by walking the visible rows
// from the top. With rows A, B, C visible and C selected before A, the result is A, C. Deletes,
// drops and reads of the selection depend on this order.
std::vector<int> CTreeListView::SelectedNodesInOrder() const {
    std::vector<int> out;
    for (int node : m_tree.VisibleRows())
        if (std::find(m_selected.begin(), m_selected.end(), node) != m_selected.end())
            out.push_back(node);
    // Selected rows under a closed parent keep their place after the visible ones.
    for (int node : m_selected)
        if (std::find(out.begin(), out.end(), node) == out.end() && m_tree.IsLive(node))
            out.push_back(node);
    return out;
}

// No row moves here: the view records the sort column and hands the choice to the handler, with 1
// for ascending and 0 for descending. InsertGridColumns reads ORDERBYMETHOD with the same meaning,
// non-zero being ascending.
void CTreeListView::SortByColumn(int column, bool ascending) {
    m_sortColumn = column;
    m_sortAscending = ascending;
    ISysDBGridField* field = GetColumnDBGridField(column);
    if (field && GetHandler())
        GetHandler()->SetDBGridListSortField(field, ascending ? 1 : 0);
}

// ---- rows

int CTreeListView::NodeOfKey(int resId, int instId) const {
    // The map covers just the rows InsertRecordRow registered with both ids above 0. A row without
    // a full key, such as one still lacking an instance id, gives -1 here and has to be found
    // through NodeOfRecord.
    auto found = m_rowKeys.find(CTreeListModel::RowKey(resId, instId));
    return found == m_rowKeys.end() ? -1 : found->second;
}

// Looks up by address, so it needs the pointer this view returned or listed. Another COXObject
// with equal contents is not found, and null gives -1.
int CTreeListView::NodeOfRecord(COXObject* record) const {
    auto found = record ? m_recordNodes.find(record) : m_recordNodes.end();
    return found == m_recordNodes.end() ? -1 : found->second;
}

void CTreeListView::ForgetNode(int node) {
    COXObject* record = m_tree.Record(node);
    if (!record)
        return;
    RemoveListItemKeyMap(IdOf(record, L"PAM_RESID"), IdOf(record, L"PAM_RESINSTID"));
    m_recordNodes.erase(record);
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), node), m_selected.end());
    if (m_focusNode == node)
        m_focusNode = -1;
}

// Returns 1 even when nothing is selected, so callers must look at the size of out. The records
// are appended; what out held before stays.
int CTreeListView::GetSelectedRowData(CArray<COXObject*>& out) {
    for (int node : SelectedNodesInOrder())
        if (COXObject* record = m_tree.Record(node))
            out.Add(record);
    return 1;
}

// The focused row wins as long as it is still part of the selection. Otherwise the topmost
// selected row stands in, and null is returned for an empty selection.
COXObject* CTreeListView::GetSelectedRowData() {
    if (m_focusNode >= 0 && std::find(m_selected.begin(), m_selected.end(), m_focusNode) != m_selected.end())
        return m_tree.Record(m_focusNode);
    std::vector<int> nodes = SelectedNodesInOrder();
    return nodes.empty() ? nullptr : m_tree.Record(nodes.front());
}

int CTreeListView::InitializeListCtrl(ISysDBGrid* grid) {
    // Rows go before columns because each row's cells, checks and looks are indexed by column
    // position; rows kept over a column change would be read against the wrong fields.
    DeleteListAllRecords();
    m_columns.clear();
    m_editorTypes.clear();
    COXBaseListCtrl::InitializeListCtrl(grid);
    // With a null grid the list ends up empty, without rows or columns, and the call still returns
    // 1.
    if (!grid)
        return 1;
    m_showNewRecord = grid->GetShowNewRecord();
    m_verticalLines = grid->GetVerticalGrid() != 0;
    m_horizontalLines = grid->GetHorizontGrid() != 0;
    SetGridColors(grid);
    InsertGridColumns();
    Reshaped();
    return 1;
}

// The tree, m_rows and the two lookup maps describe the same nodes and must be emptied together:
// node ids start again after a clear, so an entry left in one of them would point at an unrelated
// new row. Selection, focus and drop target hold node ids as well.
int CTreeListView::DeleteListAllRecords() {
    m_tree.Clear();
    m_rows.clear();
    m_rowKeys.clear();
    m_recordNodes.clear();
    m_selected.clear();
    m_focusNode = m_dropTarget = -1;
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsCleared();
    return 1;
}

int CTreeListView::DeleteSelectedListItem() {
    // The loop runs over a copy of the selection. When both a parent and its child are selected,
    // removing the parent takes the child with it, so the child is no longer live when its turn
    // comes and is skipped.
    for (int node : SelectedNodesInOrder()) {
        if (!m_tree.IsLive(node))
            continue;
        std::vector<int> removed;
        m_tree.RemoveNode(node, nullptr);
        // The subtree's records leave the maps with the row.
        for (auto it = m_recordNodes.begin(); it != m_recordNodes.end();) {
            // RemoveNode clears a whole subtree, so liveness is tested for each mapped record
            // rather than comparing with the one removed node. Children that were not selected
            // themselves are caught this way.
            if (!m_tree.IsLive(it->second)) {
                COXObject* record = it->first;
                RemoveListItemKeyMap(IdOf(record, L"PAM_RESID"), IdOf(record, L"PAM_RESINSTID"));
                // erase returns the next valid iterator; advancing the erased one would be
                // undefined, which is why the loop header has no increment.
                it = m_recordNodes.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_selected.clear();
    m_focusNode = -1;
    Reshaped();
    return 1;
}

// Walks node ids instead of visible rows, so rows hidden under closed nodes are selected too.
// Removed nodes keep their ids, hence the IsLive test. The focus stays where it was.
int CTreeListView::SelectListCtrlAllItems() {
    m_selected.clear();
    for (int node = 0; node < m_tree.NodeCount(); ++node)
        if (m_tree.IsLive(node))
            m_selected.push_back(node);
    Changed(-1);
    return 1;
}

int CTreeListView::UnSelectListCtrlAllItems() {
    m_selected.clear();
    Changed(-1);
    return 1;
}

int CTreeListView::GetGridListSelectedCount() {
    return static_cast<int>(m_selected.size());
}

int CTreeListView::GetGridListItemCount() {
    return GetRowCount();
}

// Replaces the whole selection by this one row and focuses it. A row beyond the end returns 0 and
// leaves selection and focus untouched.
int CTreeListView::SetGridListSelectedItem(int row) {
    int node = m_tree.NodeOfRow(row);
    if (node < 0)
        return 0;
    m_selected.assign(1, node);
    m_focusNode = node;
    Changed(-1);
    return 1;
}

// Answers with the focused row, not the first selected one, and gives -1 when the focused node is
// hidden under a closed parent.
int CTreeListView::GetGridListSelectedItem() {
    return m_tree.RowOfNode(m_focusNode);
}

int CTreeListView::MoveSelectedListItem(int up) {
    int node = m_focusNode;
    if (!m_tree.IsLive(node))
        return 1;
    // The node moves among its siblings and never changes its parent. A top-level node has parent
    // -1, for which Children gives the top-level list.
    int parent = m_tree.Parent(node);
    const std::vector<int>& siblings = m_tree.Children(parent);
    int index = static_cast<int>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
    // MoveNode places a node right behind another, so moving up means going behind the sibling two
    // places earlier. In a, b, c, d, moving d (index 3) up puts it behind b (index 1) and gives a,
    // b, d, c. At index 1 there is no such sibling, so kFirst is used; at index 0 nothing moves.
    if (up && index > 0)
        m_tree.MoveNode(node, parent, index >= 2 ? siblings[index - 2] : CTreeListModel::kFirst);
    else if (!up && index + 1 < static_cast<int>(siblings.size()))
        m_tree.MoveNode(node, parent, siblings[index + 1]);
    Reshaped();
    return 1;
}

int CTreeListView::RemoveListItemKeyMap(int resId, int instId) {
    // Rows without a positive instance id were never registered in m_rowKeys, so there is nothing
    // to remove.
    if (instId <= 0)
        return 0;
    m_rowKeys.erase(CTreeListModel::RowKey(resId, instId));
    return 1;
}

int CTreeListView::FindRowByResInstID(int resId, int instId) {
    // The result is a found flag, 1 or -1, not a row number. A row hidden under a closed node
    // counts as found.
    return NodeOfKey(resId, instId) >= 0 ? 1 : -1;
}

int CTreeListView::SelectListCtrlItem(int resId, int instId) {
    int node = NodeOfKey(resId, instId);
    // Adds to the selection instead of replacing it, unlike SetGridListSelectedItem. An unknown
    // key changes nothing and still returns 1.
    if (node >= 0) {
        if (std::find(m_selected.begin(), m_selected.end(), node) == m_selected.end())
            m_selected.push_back(node);
        m_focusNode = node;
        Changed(-1);
    }
    return 1;
}

int CTreeListView::GetListAllRowData(CArray<COXObject*>& out) {
    // Depth-first walk with an explicit stack, so closed nodes are covered too. Pushing in reverse
    // makes the first sibling come off first: with top-level A and D and A's children B and C, the
    // stack starts as D, A and the records come out as A, B, C, D.
    std::vector<int> pending(m_tree.Children(-1).rbegin(), m_tree.Children(-1).rend());
    while (!pending.empty()) {
        int node = pending.back();
        pending.pop_back();
        if (COXObject* record = m_tree.Record(node))
            out.Add(record);
        const std::vector<int>& children = m_tree.Children(node);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return 1;
}

int CTreeListView::EditSelItemRecordField(COXObject* record, const CString& fieldName) {
    // The row must be visible to be edited: a record under a closed node has no row number and the
    // call returns 0, as it does for a field that has no column.
    int row = m_tree.RowOfNode(NodeOfRecord(record));
    int column = GetDBGridFieldColumn(fieldName);
    if (row < 0 || column < 0)
        return 0;
    if (m_startEditor)
        m_startEditor(row, column);
    return 1;
}

int CTreeListView::UpdateListItemRecordRow(COXObject& values, int resId, int instId) {
    // Without a full key the update goes to the focused row. This is the way to reach a new row
    // that has no instance id yet and therefore no entry in m_rowKeys.
    int node = resId < 1 || instId < 1 ? m_focusNode : NodeOfKey(resId, instId);
    COXObject* record = m_tree.Record(node);
    ISysDBGrid* grid = GetSysDBGrid();
    COXListHandler* handler = GetHandler();
    if (!record || !grid || !handler)
        return 0;
    POSITION pos = record->GetStartPosition();
    // The new values are gathered first and written after the walk, so the record is not altered
    // while GetNextAssoc is stepping through it. Keys present in values but absent from the record
    // are not added to it.
    std::vector<std::pair<CString, CString>> replaced;
    while (pos) {
        CString key, value;
        record->GetNextAssoc(pos, key, value);
        CString fresh;
        if (values.Lookup(key, fresh))
            replaced.emplace_back(key, fresh);
    }
    // Must come before the SetAt loop, so that the handler gets the record while it still holds
    // the old values. SetRecordModify follows the writes. The other edit paths call KeepRowAsRead
    // before their change for the same reason.
    handler->KeepRowAsRead(record);
    for (auto& [key, value] : replaced)
        record->SetAt(key, value);
    handler->SetRecordModify(record);
    Row& row = m_rows[node];
    // Row looks are asked for again only where the grid declares them, since they may depend on
    // the values just written. Undeclared looks keep what they had.
    if (grid->GetRowHasImage()) {
        int image = handler->GetGridRowImage(record);
        row.image = image < 0 ? -1 : image;
    }
    if (grid->GetRowHasBold())
        row.bold = handler->GetGridRowBold(record);
    if (grid->GetRowHasTextColor())
        row.text = handler->GetGridRowTextColor(record);
    if (grid->GetRowHasBkgndColor())
        row.back = handler->GetGridRowBkgndColor(record);
    for (size_t column = 0; column < m_columns.size(); ++column) {
        ISysDBGridField* field = m_columns[column].field;
        CString value;
        if (!values.Lookup(field->GetFieldName(), value))
            continue;
        // A checkbox column keeps its state in checks and an empty cell text, so the text must be
        // cleared along with setting the number. FillCells divides the two in the same way.
        if (field->GetAllowEdit() && field->GetInputType() == INPUT_CHECKBOX) {
            row.cells[column].Empty();
            row.checks[column] = COXStringHelper::ParseINT(value);
        } else {
            row.cells[column] = handler->TranslateGridColumnRowValue(record, field, value, 0);
        }
        if (field->GetRowColHasImage())
            row.cellImages[column] = handler->GetGridRowColumnImage(field, record, 0);
    }
    Changed(m_tree.RowOfNode(node));
    return 1;
}

COXObject* CTreeListView::GetGridListRowData(int resId, int instId) {
    return m_tree.Record(NodeOfKey(resId, instId));
}

COXObject* CTreeListView::CreateListItemRecordRow(COXObject& record, int interactive, int select) {
    ISysDBGrid* grid = GetSysDBGrid();
    int parent = -1;
    // Rows are nested only in grid style 4 with automatic tree method 0 and a parent id field set.
    // In other cases the row is added at the top level.
    if (grid && grid->GetGridStyle() == 4 && grid->GetAutoTreeMethod() == 0 &&
        !grid->GetPRowIDField().IsEmpty()) {
        int parentId = COXStringHelper::ParseINT(record.GetValue(grid->GetPRowIDField()));
        // The parent is looked up under the child's own PAM_RESID, so parent and child must belong
        // to the same resource. The parent also has to be in the list already; a child that
        // arrives first gets -1 and becomes a top-level row.
        if (parentId > 0)
            parent = NodeOfKey(IdOf(&record, L"PAM_RESID"), parentId);
    }
    return InsertRecordRow(parent, record, interactive, select);
}

COXObject* CTreeListView::CreateTreeListNodeRecord(COXObject* parentRecord, COXObject& record) {
    // A null or unknown parent record gives node -1, and the row then lands at the top level
    // rather than being refused.
    return InsertRecordRow(NodeOfRecord(parentRecord), record, 0, 0);
}

COXObject* CTreeListView::InsertRecordRow(int parentNode, COXObject& record, int interactive, int select) {
    // Every row of a read stays: the virtual grid draws only the rows on screen.
    COXListHandler* handler = GetHandler();
    // The list works with this new object, not with the caller's. Its address is the key in
    // m_recordNodes and the return value, so later calls that take a record need the returned
    // pointer.
    auto* copy = new COXObject(record);
    if (handler)
        handler->AdoptRowData(copy);
    int node = m_tree.AddNode(m_tree.IsLive(parentNode) ? parentNode : -1, copy);
    // m_rows runs parallel to the node ids, so it must grow before FillCells indexes it with the
    // new node. CopySubtree does the same after its AddNode.
    m_rows.resize(m_tree.NodeCount());
    m_recordNodes[copy] = node;
    int resId = IdOf(copy, L"PAM_RESID"), instId = IdOf(copy, L"PAM_RESINSTID");
    // Only a full key is registered. If the key exists already, the map now points at the newer
    // row. When neither id is above 0 the row is accepted silently, as a record with no identity
    // yet; when just one is, the row is still added but the mismatch is logged.
    if (resId > 0 && instId > 0)
        m_rowKeys[CTreeListModel::RowKey(resId, instId)] = node;
    else if (resId > 0 || instId > 0)
        g_AppLogger.LogError(
            L"When CreateListItemRecordRow where RESID and INSID not both >0,RESID=%d, INSID=%d", resId,
            instId);
    FillCells(node, copy, interactive);
    if (select) {
        m_selected.assign(1, node);
        m_focusNode = node;
        ISysDBGrid* grid = GetSysDBGrid();
        // A row that is to be selected under a closed parent would stay hidden, so the parent is
        // opened when the grid asks for that. It happens before Reshaped, so the sink sees the
        // final set of rows.
        if (m_tree.IsLive(parentNode) && grid && grid->GetAutoExpand())
            m_tree.SetExpanded(parentNode, true);
    }
    // Rows added with interactive 0 send no notification, so filling the list row by row does not
    // trigger one per record; the caller needs to cause the refresh afterwards.
    if (interactive)
        Reshaped();
    return copy;
}

void CTreeListView::FillCells(int node, COXObject* record, int interactive) {
    COXListHandler* handler = GetHandler();
    Row& row = m_rows[node];
    size_t count = m_columns.size();
    // The vectors get one entry per column and neutral defaults: -1 for no check or image,
    // kNoColor for no own colour. This has to happen before the loop, which writes by index and
    // leaves out looks the field does not declare.
    row.cells.assign(count, CString());
    row.checks.assign(count, -1);
    row.cellImages.assign(count, -1);
    row.cellBold.assign(count, 0);
    row.cellText.assign(count, kNoColor);
    row.cellBack.assign(count, kNoColor);
    for (size_t column = 0; column < count; ++column) {
        ISysDBGridField* field = m_columns[column].field;
        CString value = record->GetValue(field->GetFieldName());
        if (field->GetAllowEdit() && field->GetInputType() == INPUT_CHECKBOX)
            row.checks[column] = COXStringHelper::ParseINT(value);
        else
            row.cells[column] =
                handler ? handler->TranslateGridColumnRowValue(record, field, value, interactive) : value;
        // Without a handler the raw record values are shown and the defaults above stand, since
        // images, colours and bold all come from it.
        if (!handler)
            continue;
        if (field->GetRowColHasImage())
            row.cellImages[column] = handler->GetGridRowColumnImage(field, record, 0);
        if (field->GetRowColHasTextColor())
            row.cellText[column] = handler->GetGridRowColumnTextColor(field, record);
        if (field->GetRowColHasBkgndColor())
            row.cellBack[column] = handler->GetGridRowColumnBkgndColor(field, record);
        if (field->GetRowColHasBold())
            row.cellBold[column] = handler->GetGridRowColumnBold(field, record);
    }
    if (handler) {
        row.image = handler->GetGridRowImage(record);
        row.bold = handler->GetGridRowBold(record);
        row.text = handler->GetGridRowTextColor(record);
        row.back = handler->GetGridRowBkgndColor(record);
    }
}

void CTreeListView::RefreshRowLook(int node) {
    COXListHandler* handler = GetHandler();
    COXObject* record = m_tree.Record(node);
    if (!handler || !record)
        return;
    Row& row = m_rows[node];
    // Runs after a cell edit, when the looks may depend on the new value. A negative image answer
    // keeps the current image, which may have been set through SetDBGridListRowImage; the colours
    // are taken over whatever the answer.
    int image = handler->GetGridRowImage(record);
    if (image >= 0)
        row.image = image;
    for (size_t column = 0; column < m_columns.size(); ++column) {
        int cellImage = handler->GetGridRowColumnImage(m_columns[column].field, record, 0);
        if (cellImage >= 0)
            row.cellImages[column] = cellImage;
    }
    int bold = handler->GetGridRowBold(record);
    if (bold)
        row.bold = bold;
    row.text = handler->GetGridRowTextColor(record);
    row.back = handler->GetGridRowBkgndColor(record);
}

int CTreeListView::SetGridListItemImage(ISysDBGridField* field, COXObject* record, int image) {
    int node = NodeOfRecord(record);
    int column = GetDBGridFieldColumn(field);
    if (node < 0 || column < 0)
        return 0;
    m_rows[node].cellImages[column] = image;
    Changed(m_tree.RowOfNode(node));
    return 1;
}

int CTreeListView::SetDBGridListRowImage(int resId, int instId, int image) {
    int node = NodeOfKey(resId, instId);
    if (node < 0)
        return 0;
    m_rows[node].image = image;
    Changed(m_tree.RowOfNode(node));
    return 1;
}

int CTreeListView::SetDBGridListRowBold(int resId, int instId, int bold) {
    int node = NodeOfKey(resId, instId);
    if (node < 0)
        return 0;
    m_rows[node].bold = bold;
    Changed(m_tree.RowOfNode(node));
    return 1;
}

int CTreeListView::SetDBGridListRowColor(int resId, int instId, int isText, int color) {
    int node = NodeOfKey(resId, instId);
    if (node < 0)
        return 0;
    (isText ? m_rows[node].text : m_rows[node].back) = static_cast<COLORREF>(color);
    Changed(m_tree.RowOfNode(node));
    return 1;
}

CImageList* CTreeListView::CreateDraggingImageList(POINT* hotSpot) {
    // A drag needs a selection, a focused row that is visible and a window hook that can draw the
    // image. If one is missing, null is returned.
    if (m_selected.empty() || m_tree.RowOfNode(m_focusNode) < 0 || !m_dragImage)
        return nullptr;
    return m_dragImage(hotSpot);
}

void CTreeListView::SelectDragDropTarget(int row) {
    // Stored as a node, so the target stays on its record if rows shift during the drag.
    // EndDragDropObject turns it back into a row. A negative row clears the target.
    m_dropTarget = row < 0 ? -1 : m_tree.NodeOfRow(row);
    Changed(-1);
}

// ---- columns, colours, styles

int CTreeListView::InsertGridColumns() {
    ISysDBGrid* grid = GetSysDBGrid();
    COXListHandler* handler = GetHandler();
    m_imageColumn = 0;
    if (!grid)
        return 0;
    CString orderField, orderMethod;
    if (handler) {
        handler->GetDBGridUserSettings(L"ORDERBYFIELD", orderField);
        handler->GetDBGridUserSettings(L"ORDERBYMETHOD", orderMethod);
    }
    CString tag;
    // The tag has its number padded for ids below 100: grid 7 gives DBGRIDLIST007 and grid 12
    // gives DBGRIDLIST012. It is part of the text ids of the column titles, so a change here would
    // lose the translated titles.
    tag.Format(grid->GetDBGridID() < 10 ? L"DBGRIDLIST00%d" : L"DBGRIDLIST0%d", grid->GetDBGridID());
    IOXWinApp* app = GetAppInterface();
    CString section;
    section.Format(L"%s_%s", app ? app->GetAppFileName().GetString() : L"", tag.GetString());
    section.MakeUpper();
    ILanguagePackage* language = GetLanguagePackage();
    bool imageColumnSet = false;
    m_sortColumn = -1;
    CArray<ISysDBGridField*>& fields = grid->GetFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISysDBGridField* field = fields[i];
        if (!field || !field->GetVisible() || !COXListHandler::IsFieldPermitted(field))
            continue;
        // The column index counts the columns already added, not the position in the grid's field
        // list, because hidden and unpermitted fields are skipped. If field 0 is hidden, field 1
        // becomes column 0.
        int n = static_cast<int>(m_columns.size());
        // m_imageColumn becomes the first shown column whose field has no cell image of its own.
        // If every shown field has one, the initial 0 remains.
        if (!imageColumnSet && !field->GetRowColHasImage()) {
            imageColumnSet = true;
            m_imageColumn = n;
        }
        TreeListColumn column;
        column.field = field;
        column.width = field->GetColumnWidth();
        CString stored, key;
        key.Format(L"%s_WIDTH", field->GetFieldName().GetString());
        // A width saved by SaveDBGridListState under the same key overrides the field's own width.
        // The range check below covers both sources, so a stored 0 or 1200 falls back to 100.
        if (handler && handler->GetDBGridUserSettings(key, stored) && !stored.IsEmpty())
            column.width = COXStringHelper::ParseINT(stored);
        if (column.width < 1 || column.width > 1000)
            column.width = 100;
        column.headerImage = handler ? handler->GetGridColumnImage(field, GetListHeaderImages()) : -1;
        int align = field->GetColumnAlign();
        column.align = align == 1 || align == 2 ? align : 0;
        if (!field->GetNotShowColText()) {
            if (grid->GetDisableLanguage() || !language) {
                column.title = field->GetFieldTitle();
            } else {
                CString id;
                id.Format(L"ID_%s_%s", tag.GetString(), field->GetFieldName().GetString());
                column.title = language->GetLanguageString(id, field->GetFieldTitle(), section);
            }
        }
        m_columns.push_back(column);
        MapFieldColumn(field, n);
        // The saved sort field counts only if its column is shown. Otherwise m_sortColumn stays -1
        // and the sort direction is left alone.
        if (!orderField.IsEmpty() && orderField.CompareNoCase(field->GetFieldName()) == 0)
            m_sortColumn = n;
    }
    if (m_sortColumn >= 0)
        m_sortAscending = COXStringHelper::ParseINT(orderMethod) != 0;
    return 1;
}

int CTreeListView::SetGridColors(ISysDBGrid* grid) {
    const SYSGRIDCOLORDATA* data = grid ? grid->GetGridColorData() : nullptr;
    // Without colour data m_colors keeps its present values and 0 is returned.
    if (!data)
        return 0;
    // Positions of the colour record count from 1.
    auto at = [data](int position) { return static_cast<COLORREF>(data->values[position - 1]); };
    m_colors.background = at(1);
    m_colors.text = at(2);
    m_colors.evenBack = at(4), m_colors.evenText = at(5);
    m_colors.oddBack = at(9), m_colors.oddText = at(10);
    m_colors.selectedBack = at(24), m_colors.selectedText = at(25);
    m_colors.horzLines = at(44);
    m_colors.vertLines = at(45);
    return 1;
}

void CTreeListView::OnListCommand(int id) {
    // These ids are the select-all and unselect-all commands of the list; other ids are ignored.
    if (id == 1794)
        SelectListCtrlAllItems();
    else if (id == 1795)
        UnSelectListCtrlAllItems();
}

void CTreeListView::ExpandTopLevelNodes() {
    if (!IsTreeStyle())
        return;
    m_tree.ExpandTopLevelNodes();
    Reshaped();
}

int CTreeListView::SaveDBGridListState() {
    COXListHandler* handler = GetHandler();
    for (const TreeListColumn& column : m_columns) {
        if (!handler || column.field->GetFieldName().IsEmpty())
            continue;
        CString key;
        key.Format(L"%s_WIDTH", column.field->GetFieldName().GetString());
        // Writes the current width under the key InsertGridColumns reads back, so both key formats
        // must stay alike.
        handler->SetDBGridUserSettings(key, column.width);
    }
    return 1;
}

int CTreeListView::SetDBGridListStyle(COXObject& styles) {
    IOXWinApp* app = GetAppInterface();
    POSITION pos = styles.GetStartPosition();
    while (pos) {
        CString key, value;
        styles.GetNextAssoc(pos, key, value);
        COXObject* params = app ? app->GetAppUserParams() : nullptr;
        // CalcBOOLExpress has more than two outcomes: only 1 counts as on, so an expression that
        // cannot be evaluated switches the style off. Keys other than the two below are passed
        // over.
        bool on = COXStringHelper::CalcBOOLExpress(value, params) == 1;
        if (key.CompareNoCase(L"SHOWLISTGRID") == 0)
            m_verticalLines = m_horizontalLines = on;
        else if (key.CompareNoCase(L"SHOWNEWRECORD") == 0)
            m_showNewRecord = on ? 1 : 0;
    }
    Changed(-1);
    return 1;
}

CString CTreeListView::GetGridListFocusCellText() {
    int row = m_tree.RowOfNode(m_focusNode);
    return row < 0 ? CString() : GetCellText(row, m_focusColumn);
}

int CTreeListView::SetGridListColumnCheck(const CString& fieldName, int check, const CString& condition) {
    int column = GetDBGridFieldColumn(fieldName);
    ISysDBGridField* field = GetColumnDBGridField(column);
    if (!field || !field->GetAllowEdit() || field->GetInputType() != INPUT_CHECKBOX)
        return 0;
    CString value;
    value.Format(L"%d", check);
    for (int node = 0; node < m_tree.NodeCount(); ++node) {
        COXObject* record = m_tree.Record(node);
        // An empty condition matches each record. With a condition, a row is changed only when it
        // evaluates to exactly 1, so a failed evaluation leaves the row alone.
        if (!record || (!condition.IsEmpty() && COXStringHelper::CalcBOOLExpress(condition, record) != 1))
            continue;
        if (GetHandler())
            GetHandler()->KeepRowAsRead(record);
        record->SetAt(fieldName, value);
        m_rows[node].checks[column] = check;
        if (GetHandler())
            GetHandler()->SetRecordModify(record);
    }
    Changed(-1);
    return 1;
}

int CTreeListView::RegisterBuildContextCallBack(ISysActInstContext* context) {
    COXListHandler* handler = GetHandler();
    if (!context || !handler)
        return 0;
    // Both callbacks get the handler's cookie, not this list's address, since the static functions
    // belong to the handler base class.
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, handler->GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, handler->GetCookie());
    return 1;
}

// ---- drops

int CTreeListView::EndDragDropObject(CPoint, int, _tagOBJDRAGGINGCONTEXT* context) {
    if (!context)
        return 0;
    TreeDropSource source;
    // A resolver, when set, has the last word: it fills the source itself, and a refusal ends the
    // drop with 0. Without one, the source is read from this list's own handler and grid, and
    // sameControl comes from comparing the window handles.
    if (m_dropResolver) {
        if (!m_dropResolver(context, source))
            return 0;
    } else {
        COXListHandler* handler = GetHandler();
        ISysDBGrid* grid = GetSysDBGrid();
        source.sameControl = reinterpret_cast<HWND>(context->pSourceWnd) == GetAttachListCtrlWnd();
        if (handler && grid)
            source.FillFrom(*handler, *grid);
    }
    int target = m_tree.RowOfNode(m_dropTarget);
    // Cleared before DropRows runs, so the target is gone whether the drop succeeds or is refused.
    // The row number was taken first for that reason.
    m_dropTarget = -1;
    return DropRows(target, source);
}

int CTreeListView::CopySubtree(int node, int parent) {
    COXObject* record = m_tree.Record(node);
    if (!record)
        return -1;
    auto* copy = new COXObject(*record);
    if (GetHandler())
        GetHandler()->AdoptRowData(copy);
    int added = m_tree.AddNode(parent, copy);
    m_rows.resize(m_tree.NodeCount());
    m_rows[added] = m_rows[node];
    m_recordNodes[copy] = added;
    // A copy of the child list, not a reference: the recursive calls add nodes, which can
    // reallocate the model's node storage and leave a reference dangling.
    std::vector<int> children = m_tree.Children(node);
    for (int child : children)
        CopySubtree(child, added);
    return added;
}

int CTreeListView::DropRows(int targetRow, const TreeDropSource& source) {
    COXListHandler* handler = GetHandler();
    int target = m_tree.NodeOfRow(targetRow);
    // A drop within the list rearranges rows in memory and may rewrite a field of the moved
    // records. A drop from another control moves no rows here; it updates the dragged records
    // through the SQL client instead.
    if (source.sameControl) {
        std::vector<int> selected = SelectedNodesInOrder();
        if (selected.empty() || target < 0)
            return 0;
        bool tree = IsTreeStyle();
        // In tree style the target becomes the new parent. In a flat list the rows go beside the
        // target, under the same parent.
        int newParent = tree ? target : m_tree.Parent(target);
        int anchor = target;
        // A target inside a dragged row's subtree is refused like the row itself: no row may
        // become its own ancestor.
        if (m_tree.IsDropRefused(target, selected)) {
            if (ILanguagePackage* language = GetLanguagePackage())
                language->ShowErrorBox(
                    GetAttachListCtrlWnd(), L"%s",
                    GetAppGuiModuleText(L"ID_APPGUIMOD_LISTDROPUNVALID", L"不能在当前行释放").GetString());
            return 0;
        }
        bool copy = IsControlDown();
        COXObject* parentRecord = m_tree.Record(newParent);
        for (int node : selected) {
            int moved = node;
            if (copy) {
                moved = CopySubtree(node, anchor);
                anchor = moved;
            } else if (tree) {
                m_tree.MoveNode(node, newParent);
                m_tree.SetExpanded(newParent, true);
            } else {
                m_tree.MoveNode(node, newParent, anchor);
                // The next row goes behind the one just placed, which keeps the order of the
                // selection: dropping x and y on t gives t, x, y. With a fixed anchor the result
                // would be t, y, x.
                anchor = node;
            }
            COXObject* record = m_tree.Record(moved);
            // In a tree the link between child and parent is also stored in the data: the moved
            // record's dragging field takes the value of the parent's reference field. This
            // happens only when both field names are known and the parent belongs to the source's
            // resource.
            if (tree && !source.draggingField.IsEmpty() && !source.refTargetField.IsEmpty() && record &&
                parentRecord && IdOf(parentRecord, L"PAM_RESID") == source.resId) {
                if (handler)
                    handler->KeepRowAsRead(record);
                record->SetAt(source.draggingField, parentRecord->GetValue(source.refTargetField));
                if (handler)
                    handler->SetRecordModify(record);
            }
        }
        Reshaped();
        return 1;
    }
    COXObject* targetRecord = m_tree.Record(target);
    // The target must be a record of the source's resource and have an instance id, unless the
    // grid allows a drop on one without. Both field names are needed, because they say which field
    // is written and where its value comes from.
    if (!targetRecord || IdOf(targetRecord, L"PAM_RESID") != source.resId ||
        (IdOf(targetRecord, L"PAM_RESINSTID") <= 0 && !source.allowZero) || source.draggingField.IsEmpty() ||
        source.refTargetField.IsEmpty())
        return 0;
    CStringArray resIds, instIds;
    COXStringHelper::Split(source.resIds, L",", resIds);
    COXStringHelper::Split(source.instIds, L",", instIds);
    // The lists pair by position: resIds 5,5 with instIds 12,13 means records 5/12 and 5/13. With
    // lengths that differ no pairing is possible, so nothing is written.
    if (resIds.GetSize() == 0 || resIds.GetSize() != instIds.GetSize())
        return 1;
    ISQLClient* client = GetSQLClient();
    for (INT_PTR i = 0; client && i < resIds.GetSize(); ++i) {
        int resId = COXStringHelper::ParseINT(resIds[i]), instId = COXStringHelper::ParseINT(instIds[i]);
        // An unusable pair is skipped and the rest still go through. A failed update shows its
        // error and the loop continues, so the result 1 does not mean that each record was
        // updated.
        if (resId <= 0 || instId <= 0)
            continue;
        COXObject values;
        values.SetAt(source.draggingField, targetRecord->GetValue(source.refTargetField));
        CString error;
        int code = 0;
        if (!client->UpdateResTableRecord(resId, instId, &values, source.sqlPos, source.resPos, &error,
                                          &code))
            if (ILanguagePackage* language = GetLanguagePackage())
                language->ShowErrorBox(GetAttachListCtrlWnd(), L"%s", error.GetString());
    }
    return 1;
}

// ---- cell edits

ISysDBGridField* CTreeListView::ScriptField(int row, int column, ISysDBGridField* field) {
    // Runs the script named by the field's InputCtrlScript property and builds a temporary field
    // from the properties it returns. Null means the cell gets no editor: no script id, no script
    // text, no record, or no field object.
    int scriptId = COXStringHelper::ParseINT(field->GetProp(L"InputCtrlScript"));
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    COXObject* record = RecordOfRow(row);
    if (scriptId < 1 || !metadata || !app || !record)
        return nullptr;
    CString script = metadata->GetAppScript(scriptId);
    if (script.IsEmpty())
        return nullptr;
    static const wchar_t* const kStyling[] = {L"EditBoldFont", L"UseForeColor", L"UseBkgndColor",
                                              L"EditForeColor", L"EditBkgndColor"};
    COXObject styling;
    for (const wchar_t* key : kStyling)
        styling.SetAt(key, field->GetProp(key));
    COXXMLParam params;
    params.SetStringParam(L"PAM_GRIDROWDATA", record->ToXML());
    params.SetStringParam(L"PAM_GRIDFIELDPROP", styling.ToXML());
    COXXMLParam result;
    result.InitFromXML(metadata->RunScript(script, L"main", params.GetXML()));
    CString props = result.GetStringParam(L"PAM_GRIDFIELDPROP");
    auto* made = dynamic_cast<ISysDBGridField*>(app->CreateRuntimeObj(1014));
    if (!made)
        return nullptr;
    COXObject bag;
    bag.FromXML(props);
    POSITION pos = bag.GetStartPosition();
    while (pos) {
        CString key, value;
        bag.GetNextAssoc(pos, key, value);
        made->SetProp(key, value);
    }
    // Set after the script's properties, so a FieldName among them does not stay: the temporary
    // field keeps referring to the column's real field.
    made->SetProp(L"FieldName", field->GetFieldName());
    for (const wchar_t* key : kStyling)
        made->SetProp(key, field->GetProp(key));
    // Remembers which editor this cell really uses. CommitCellValue and CellTextIsValue look it up
    // later, because the column's own field still reports just INPUT_SCRIPT.
    m_editorTypes[CellKey(row, column)] = made->GetInputType();
    // The former field is released only once the new one is complete. Pointers given out by an
    // earlier CellEditorFor call for a script cell end here, so an editor must not hold on to one
    // past the next script cell.
    if (m_scriptField)
        m_scriptField->Release();
    m_scriptField = made;
    return made;
}

int CTreeListView::CellEditorFor(int row, int column, ISysDBGridField** fieldOut) {
    COXObject* record = RecordOfRow(row);
    ISysDBGridField* field = GetColumnDBGridField(column);
    // Cleared first, so the early returns below leave the caller with null and not with an old
    // pointer.
    if (fieldOut)
        *fieldOut = nullptr;
    if (row < 0 || !record || !GetHandler() || !field || !field->GetAllowEdit())
        return CELLEDITOR_NONE;
    if (field->GetEnableEditControl() && !field->GetEnableEditExpress().IsEmpty()) {
        int answer = COXStringHelper::CalcBOOLExpress(field->GetEnableEditExpress(), record);
        if (answer < 0)
            g_AppLogger.LogWarn(
                L"The edit condition of field %s cannot be evaluated; the cell stays editable",
                field->GetFieldName().GetString());
        // The rule decides on the raw answer, including the negative one for an expression that
        // cannot be evaluated; the cell stays editable then, as the warning says.
        if (!CCellEditRules::ExpressionAllowsEdit(answer))
            return CELLEDITOR_NONE;
    }
    int kind = CCellEditRules::EditorFor(field->GetInputType());
    if (kind == CELLEDITOR_SCRIPT) {
        field = ScriptField(row, column, field);
        kind = field ? CCellEditRules::EditorFor(field->GetInputType()) : CELLEDITOR_NONE;
        // A script that answers with yet another script field gets no editor, which keeps the
        // lookup to a single step.
        if (kind == CELLEDITOR_SCRIPT)
            kind = CELLEDITOR_NONE;
    }
    if (fieldOut)
        *fieldOut = field;
    return kind;
}

BOOL CTreeListView::SetCellText(int row, int column, const CString& text) {
    ISysDBGridField* field = GetColumnDBGridField(column);
    if (!field || !field->GetAllowEdit())
        return FALSE;
    // Passes the field's declared type, so for a script column CommitCellValue has to find the
    // real type itself. That works only after the cell's editor was prepared once.
    return CommitCellValue(row, column, field->GetInputType(), text);
}

BOOL CTreeListView::CommitCellValue(int row, int column, int inputType, const CString& text) {
    ISysDBGridField* field = GetColumnDBGridField(column);
    int node = m_tree.NodeOfRow(row);
    COXObject* record = m_tree.Record(node);
    if (!field || !record)
        return FALSE;
    // Repeats the commit with the type ScriptField recorded for this cell. The test against
    // INPUT_SCRIPT keeps the recursion to one level; a cell without a recorded type is refused.
    if (inputType == INPUT_SCRIPT) {
        auto found = m_editorTypes.find(CellKey(row, column));
        return found != m_editorTypes.end() && found->second != INPUT_SCRIPT
                   ? CommitCellValue(row, column, found->second, text)
                   : FALSE;
    }
    if (GetHandler()) {
        GetHandler()->KeepRowAsRead(record);
        GetHandler()->SetRecordModify(record);
    }
    CellCommit commit;
    if (!CCellEditRules::CommitValue(inputType, text, AppFolder(), PropTrue(field, L"CUSTOMBROWSEPICKER"),
                                     commit))
        return FALSE;
    Row& item = m_rows[node];
    // The record gets the stored value while the cell gets the display form, and the two can
    // differ, for example for a choice shown by its name. RefreshRowLook comes after this so that
    // looks are computed from the new value.
    record->SetAt(field->GetFieldName(), commit.value);
    if (inputType == INPUT_CHECKBOX)
        item.checks[column] = commit.checkState;
    else
        item.cells[column] = commit.cellText;
    RefreshRowLook(node);
    Changed(row);
    return TRUE;
}

bool CTreeListView::MoveCellEditor(int direction, int row, int column) {
    int toRow = -1, toColumn = -1;
    // The row being left is dropped from the selection first, before it is known whether there is
    // a cell to go to. If there is one, SetGridListSelectedItem then selects the target row alone.
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), m_tree.NodeOfRow(row)),
                     m_selected.end());
    if (!CCellEditRules::MoveTarget(direction, row, column, GetRowCount(), static_cast<int>(m_columns.size()),
                                    toRow, toColumn))
        return false;
    SetGridListSelectedItem(toRow);
    m_focusColumn = toColumn;
    return m_startEditor ? m_startEditor(toRow, toColumn) : false;
}

// Tells whether the shown text can be written back as the cell's value. Batch case changes and
// series depend on it: for a type whose text is only a label of a stored id, writing an altered
// text would damage the value.
bool CTreeListView::CellTextIsValue(int row, int column) const {
    ISysDBGridField* field = GetColumnDBGridField(column);
    if (!field || !field->GetAllowEdit())
        return false;
    int type = field->GetInputType();
    if (type == INPUT_SCRIPT) {
        // A script cell is judged by the editor type recorded for it when its editor was opened.
        auto found = m_editorTypes.find(CellKey(row, column));
        type = found == m_editorTypes.end() ? 0 : found->second;
    }
    switch (type) {
        case INPUT_EDIT:
        case INPUT_FOLDER:
        case INPUT_FILE:
            return true;
        case INPUT_DYNAMICREF:
        case INPUT_STATICREF:
            return PropTrue(field, L"CUSTOMBROWSEPICKER");
        default:
            return false;
    }
}

bool CTreeListView::IsEnableBatchEdit(int, int column) const {
    ISysDBGridField* field = GetColumnDBGridField(column);
    return GetSysDBGrid() && field && field->GetEnableBatchEdit();
}

std::vector<BatchMenuItem> CTreeListView::PrepareBatchEditMenu(int row, int column, int firstRow,
                                                               int firstCol, int lastRow, int lastCol) {
    std::vector<BatchMenuItem> items;
    if (m_tree.NodeOfRow(row) < 0)
        return items;
    // The anchor and the range are kept for RunBatchCommand, which receives only a command id. The
    // menu must therefore be prepared again when the selected range changes. A row out of range
    // leaves the former state in place.
    m_anchorRow = row, m_anchorCol = column;
    m_firstRow = firstRow, m_firstCol = firstCol, m_lastRow = lastRow, m_lastCol = lastCol;
    m_digitRuns.RemoveAll();
    // The digit runs of the anchor text decide which series entries the menu offers, and
    // RunBatchCommand uses the same runs to build the series.
    ExtractDigitRuns(GetCellText(row, column), m_digitRuns);
    CCellEditRules::BatchMenu(m_digitRuns, items);
    return items;
}

bool CTreeListView::RunBatchCommand(unsigned id) {
    if (id < kBatchSameValue || id > kBatchLast || m_tree.NodeOfRow(m_anchorRow) < 0)
        return false;
    CString anchorText = GetCellText(m_anchorRow, m_anchorCol);
    if (id == kBatchSameValue) {
        // SetCellText expects what an editor of the column's type would deliver, which is not
        // always the displayed text. The branches below rebuild that form: text and stored value
        // joined by a comma for a combo box, the number for a checkbox, an XML document with ids
        // and names for a reference.
        CString value = anchorText;
        ISysDBGridField* field = GetColumnDBGridField(m_anchorCol);
        COXObject* record = RecordOfRow(m_anchorRow);
        if (field && field->GetAllowEdit() && record) {
            int type = field->GetInputType();
            if (type == INPUT_COMBOBOX)
                value += L"," + record->GetValue(field->GetFieldName());
            else if (type == INPUT_CHECKBOX)
                value.Format(L"%d", GetCellCheck(m_anchorRow, m_anchorCol));
            else if ((type == INPUT_DYNAMICREF || type == INPUT_STATICREF) &&
                     !PropTrue(field, L"CUSTOMBROWSEPICKER")) {
                COXObject doc;
                doc.SetAt(L"SELECTEDINSTIDS", record->GetValue(field->GetFieldName()));
                doc.SetAt(L"PAM_SELECTEDRESINSNAMES", anchorText);
                value = doc.ToXML();
            }
        }
        for (int r = m_firstRow; r <= m_lastRow; ++r)
            for (int c = m_firstCol; c <= m_lastCol; ++c)
                SetCellText(r, c, value);
    } else if (id == kBatchUpper || id == kBatchLower) {
        // Cells whose text is not their value are skipped, so upper or lower case is applied only
        // where the text itself is stored.
        for (int r = m_firstRow; r <= m_lastRow; ++r)
            for (int c = m_firstCol; c <= m_lastCol; ++c) {
                if (!CellTextIsValue(r, c))
                    continue;
                CString text = GetCellText(r, c);
                id == kBatchUpper ? text.MakeUpper() : text.MakeLower();
                SetCellText(r, c, text);
            }
    } else {
        std::vector<CString> texts;
        // The first row keeps its text and the series fills the rows beneath it, in the first
        // column only. For rows 3 to 6 the count is 3, and texts 0, 1 and 2 go to rows 4, 5 and 6.
        if (CCellEditRules::SeriesTexts(id, anchorText, m_digitRuns, m_lastRow - m_firstRow, texts))
            for (size_t i = 0; i < texts.size(); ++i) {
                int row = m_firstRow + 1 + static_cast<int>(i);
                if (CellTextIsValue(row, m_firstCol))
                    SetCellText(row, m_firstCol, texts[i]);
            }
    }
    Changed(-1);
    return true;
}

}  // namespace BCGPListCtrl
