/*
 * Connects a record list view to its handler, its grid, its container and the sink that shows its
 * rows. CreateBaseListCtrl starts the handler with the view; InitializeListCtrl then stores a grid
 * and empties the two maps between fields and columns, which MapFieldColumn fills again. Tool bar
 * calls go on to the container and repaint requests to the sink, and both are dropped when the
 * receiver is absent. Most other operations are defaults that do nothing and answer 0, -1, null or
 * an empty text, so a derived view overrides just those it supports.
 */
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"

namespace GridListCtrl {

COXBaseListCtrl::COXBaseListCtrl() = default;

COXBaseListCtrl::~COXBaseListCtrl() {
    // Destroys an owned handler while the other members still exist. The derived view is already
    // gone at this point, so virtual calls the handler makes on it reach the defaults of this
    // class.
    m_ownedHandler.reset();
}

void COXBaseListCtrl::SetImageSinks(IImageSink* items, IImageSink* headers) {
    m_itemImages = items;
    m_headerImages = headers;
}

int COXBaseListCtrl::CreateBaseListCtrl() {
    // The images are set before the handler starts, as the handler may fill rows as soon as it is
    // created.
    SetImageListToListCtrl();
    // A handler that is already set is kept and not owned here; a second call likewise reuses the
    // one made by the first.
    if (!m_handler) {
        m_ownedHandler = std::make_unique<COXListHandler>();
        m_handler = m_ownedHandler.get();
    }
    m_handler->CreateListHandler(this, m_contextText);
    return 1;
}

// A null field and an unmapped one both give -1, never column 0.
int COXBaseListCtrl::GetDBGridFieldColumn(ISysDBGridField* field) const {
    auto found = field ? m_fieldColumns.find(field) : m_fieldColumns.end();
    return found == m_fieldColumns.end() ? -1 : found->second;
}

// Without a grid the field is null, which the overload above turns into -1.
int COXBaseListCtrl::GetDBGridFieldColumn(const CString& fieldName) const {
    ISysDBGridField* field = m_grid ? m_grid->GetFieldByName(fieldName) : nullptr;
    return GetDBGridFieldColumn(field);
}

ISysDBGridField* COXBaseListCtrl::GetColumnDBGridField(int column) const {
    auto found = m_columnFields.find(column);
    return found == m_columnFields.end() ? nullptr : found->second;
}

// Both maps are written together so that lookups work in either direction. Mapping a field again
// at another column leaves the old column's entry in place until InitializeListCtrl clears the
// maps.
void COXBaseListCtrl::MapFieldColumn(ISysDBGridField* field, int column) {
    m_fieldColumns[field] = column;
    m_columnFields[column] = field;
}

void COXBaseListCtrl::InvalidateListCtrl() {
    // Row -1 names no single row and so stands for the whole list.
    if (m_sink)
        m_sink->OnRowChanged(-1);
}

void COXBaseListCtrl::ShowDBGridMiniToolBar(int show, int toolBarId) {
    if (m_container)
        m_container->ShowDBGridMiniToolBar(show, toolBarId);
}

void COXBaseListCtrl::SetDBGridListMiniToolCaption(const CString& caption) {
    if (m_container)
        m_container->SetDBGridListMiniToolCaption(caption);
}

void COXBaseListCtrl::UpdateGridListMiniToolContextData(COXObject* values) {
    if (m_container)
        m_container->UpdateMiniToolContextData(values);
}

int COXBaseListCtrl::GetSelectedRowData(CArray<COXObject*>&) {
    return 0;
}

COXObject* COXBaseListCtrl::GetSelectedRowData() {
    return nullptr;
}

// The maps are keyed by the previous grid's fields and columns, so they must not outlive the
// change of grid. A null grid is accepted and still returns 1.
int COXBaseListCtrl::InitializeListCtrl(ISysDBGrid* grid) {
    m_grid = grid;
    m_fieldColumns.clear();
    m_columnFields.clear();
    return 1;
}

// CreateBaseListCtrl ignores this result, so a view without images needs no override.
int COXBaseListCtrl::SetImageListToListCtrl() {
    return 0;
}

int COXBaseListCtrl::DeleteListAllRecords() {
    return 0;
}

int COXBaseListCtrl::DeleteSelectedListItem() {
    return 0;
}

int COXBaseListCtrl::SelectListCtrlAllItems() {
    return 0;
}

int COXBaseListCtrl::UnSelectListCtrlAllItems() {
    return 0;
}

int COXBaseListCtrl::GetGridListSelectedCount() {
    return 0;
}

int COXBaseListCtrl::GetGridListItemCount() {
    return 0;
}

int COXBaseListCtrl::SetGridListSelectedItem(int) {
    return 0;
}

// -1 because 0 would name the first row.
int COXBaseListCtrl::GetGridListSelectedItem() {
    return -1;
}

// Decides whether a record belongs in this list. A grid of resource 120 takes a record whose
// "PAM_RESID" is "120" and refuses "121".
int COXBaseListCtrl::IsRecordEnableCreateRow(COXObject& record) {
    CString resId = record.GetValue(L"PAM_RESID");
    // Without a resource id on either side there is nothing to compare, so the record is accepted;
    // grid style 4 accepts records of every resource. The null test must come before the calls on
    // the grid.
    if (resId.IsEmpty() || !m_grid || m_grid->GetGridStyle() == 4 || m_grid->GetSysResID() <= 0)
        return 1;
    return COXStringHelper::ParseINT(resId) == m_grid->GetSysResID() ? 1 : 0;
}

int COXBaseListCtrl::MoveSelListItemToTop() {
    return 0;
}

int COXBaseListCtrl::MoveSelListItemToBottom() {
    return 0;
}

int COXBaseListCtrl::MoveSelectedListItem(int) {
    return 0;
}

int COXBaseListCtrl::RemoveListItemKeyMap(int, int) {
    return 0;
}

// -1 means not found, the same answer CIconListView gives through FindItem.
int COXBaseListCtrl::FindRowByResInstID(int, int) {
    return -1;
}

int COXBaseListCtrl::SelectListCtrlItem(int, int) {
    return 0;
}

int COXBaseListCtrl::GetListAllRowData(CArray<COXObject*>&) {
    return 0;
}

int COXBaseListCtrl::EditSelItemRecordField(COXObject*, const CString&) {
    return 0;
}

int COXBaseListCtrl::UpdateListItemRecordRow(COXObject&, int, int) {
    return 0;
}

COXObject* COXBaseListCtrl::GetGridListRowData(int, int) {
    return nullptr;
}

// Null means no row was made; an override returns the record its new row holds.
COXObject* COXBaseListCtrl::CreateListItemRecordRow(COXObject&, int, int) {
    return nullptr;
}

COXObject* COXBaseListCtrl::CreateTreeListNodeRecord(COXObject*, COXObject&) {
    return nullptr;
}

int COXBaseListCtrl::SetGridListItemImage(ISysDBGridField*, COXObject*, int) {
    return 0;
}

int COXBaseListCtrl::SetDBGridListRowImage(int, int, int) {
    return 0;
}

int COXBaseListCtrl::SetDBGridListRowBold(int, int, int) {
    return 0;
}

int COXBaseListCtrl::SetDBGridListRowColor(int, int, int, int) {
    return 0;
}

CImageList* COXBaseListCtrl::CreateDraggingImageList(POINT*) {
    return nullptr;
}

void COXBaseListCtrl::SelectDragDropTarget(int) {}

// -1 reports that no row lies under the point.
int COXBaseListCtrl::HitTestDragDropTarget(CPoint) {
    return -1;
}

int COXBaseListCtrl::EndDragDropObject(CPoint, int, _tagOBJDRAGGINGCONTEXT*) {
    return 0;
}

int COXBaseListCtrl::SaveDBGridListState() {
    return 0;
}

int COXBaseListCtrl::SetDBGridListStyle(COXObject&) {
    return 0;
}

CString COXBaseListCtrl::GetGridListFocusCellText() {
    return CString();
}

int COXBaseListCtrl::SetGridListColumnCheck(const CString&, int, const CString&) {
    return 0;
}

// 0 reports that no callback was registered.
int COXBaseListCtrl::RegisterBuildContextCallBack(ISysActInstContext*) {
    return 0;
}

}  // namespace GridListCtrl
