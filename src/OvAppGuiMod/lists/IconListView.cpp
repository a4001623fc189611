// CIconListView: items, places and drops of the icon view.
#include "OvAppGuiMod/lists/IconListView.h"

#include "OrvoAppLib/OXDraggingContext.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/ImageList.h"
#include "OvAppGuiMod/lists/IconPlacement.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysTableDict.h"

namespace IconListCtrl {

using GridListCtrl::COXListHandler;

namespace {

// A null record counts as id 0, so an item without a record matches no search for a positive id.
int IdOf(COXObject* record, const wchar_t* key) {
    return record ? COXStringHelper::ParseINT(record->GetValue(key)) : 0;
}

}  // namespace

// Gives 0 until a grid is set, which keeps the style 5 branches for places and drops switched off.
int CIconListView::GetGridStyle() const {
    return GetSysDBGrid() ? GetSysDBGrid()->GetGridStyle() : 0;
}

// Sends OnRowsAdded for removals, selection changes and moves as well, so the sink has to reread
// the items rather than expect new ones. Without a sink the view still works.
void CIconListView::Changed() {
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsAdded();
}

// The first match wins. The index holds only until items are erased, because the later ones then
// move down.
int CIconListView::FindItem(int resId, int instId) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (IdOf(m_items[i].record, L"PAM_RESID") == resId &&
            IdOf(m_items[i].record, L"PAM_RESINSTID") == instId)
            return static_cast<int>(i);
    return -1;
}

// Leaves the placed flag and the user settings alone; only a drop or a remembered place sets that
// flag.
void CIconListView::SetItemPosition(int index, const CPoint& at) {
    if (index >= 0 && index < ItemCount())
        m_items[index].at = at;
}

// Replaces the whole selection and skips indexes out of range. It does not notify the sink, so
// SelectListCtrlItem calls Changed itself afterwards.
void CIconListView::SetSelection(const std::vector<int>& indexes) {
    for (Item& item : m_items)
        item.selected = false;
    for (int index : indexes)
        if (index >= 0 && index < ItemCount())
            m_items[index].selected = true;
}

// Appends to out without clearing it and returns 1 even when nothing is selected. The pointers are
// the items' own records, not copies.
int CIconListView::GetSelectedRowData(CArray<COXObject*>& out) {
    for (const Item& item : m_items)
        if (item.selected)
            out.Add(item.record);
    return 1;
}

COXObject* CIconListView::GetSelectedRowData() {
    for (const Item& item : m_items)
        if (item.selected)
            return item.record;
    return nullptr;
}

// The items go first, so the sink hears OnRowsCleared before the base class stores the new grid. A
// null grid still empties the view, but the result is 0.
int CIconListView::InitializeListCtrl(ISysDBGrid* grid) {
    DeleteListAllRecords();
    COXBaseListCtrl::InitializeListCtrl(grid);
    return grid ? 1 : 0;
}

// Drops the items without deleting their records, which were handed to the handler by
// AdoptRowData.
int CIconListView::DeleteListAllRecords() {
    m_items.clear();
    if (GetRecordListSink())
        GetRecordListSink()->OnRowsCleared();
    return 1;
}

int CIconListView::DeleteSelectedListItem() {
    std::erase_if(m_items, [](const Item& item) { return item.selected; });
    Changed();
    return 1;
}

int CIconListView::SelectListCtrlAllItems() {
    for (Item& item : m_items)
        item.selected = true;
    Changed();
    return 1;
}

int CIconListView::UnSelectListCtrlAllItems() {
    for (Item& item : m_items)
        item.selected = false;
    Changed();
    return 1;
}

int CIconListView::GetGridListSelectedCount() {
    int count = 0;
    for (const Item& item : m_items)
        count += item.selected ? 1 : 0;
    return count;
}

// Unknown ids return 0 and leave the current selection as it was.
int CIconListView::SelectListCtrlItem(int resId, int instId) {
    int index = FindItem(resId, instId);
    if (index < 0)
        return 0;
    SetSelection({index});
    Changed();
    return 1;
}

int CIconListView::GetListAllRowData(CArray<COXObject*>& out) {
    for (const Item& item : m_items)
        out.Add(item.record);
    return 1;
}

// When either id is below 1 the first selected item is updated instead: with items 3 and 5
// selected, ids (0, 0) change item 3 only. Returns 0 when no item is found, and does not notify
// the sink.
int CIconListView::UpdateListItemRecordRow(COXObject& values, int resId, int instId) {
    int index = -1;
    if (resId < 1 || instId < 1) {
        for (size_t i = 0; i < m_items.size() && index < 0; ++i)
            if (m_items[i].selected)
                index = static_cast<int>(i);
    } else {
        index = FindItem(resId, instId);
    }
    if (index < 0)
        return 0;
    m_items[index].record->Append(values);
    return 1;
}

// Adds an item for a copy of record and returns that copy, or null when the grid's resource or the
// handler is missing. The second argument is ignored, and the sink is not told of the new item.
COXObject* CIconListView::CreateListItemRecordRow(COXObject& record, int, int select) {
    ISysDBGrid* grid = GetSysDBGrid();
    IComClientObject* metadata = ::GetClientObject();
    IResObject* res = grid && grid->GetSysResID() > 0 && metadata
                          ? metadata->GetResObject(grid->GetSysResID(), grid->GetResAtPos(), nullptr)
                          : nullptr;
    COXListHandler* handler = GetHandler();
    if (!res || !handler)
        return nullptr;
    // Allocated only after the checks above and handed to the handler at once; the item merely
    // keeps the pointer. The caller's record is not changed.
    auto* copy = new COXObject(record);
    handler->AdoptRowData(copy);
    ISysTableDict* dict = res->GetTableDict();
    int instId = CIconPlacement::RecordInstanceId(record, dict ? dict->GetKeyFieldName() : CString());
    // FindItem reads exactly these two keys, so the copy must carry them even when the instance id
    // came from the table's key field.
    copy->SetAt(L"PAM_RESID", FormatText(L"%d", grid->GetSysResID()).c_str());
    copy->SetAt(L"PAM_RESINSTID", FormatText(L"%d", instId).c_str());
    Item item;
    item.record = copy;
    CArray<ISysDBGridField*>& fields = grid->GetFields();
    // A grid without fields leaves the label empty and rules out the column image fallback below.
    ISysDBGridField* first = fields.GetSize() > 0 ? fields[0] : nullptr;
    if (first) {
        CString name =
            first->GetDispFieldName().IsEmpty() ? first->GetFieldName() : first->GetDispFieldName();
        item.label = record.GetValue(name);
    }
    item.image = handler->GetGridRowImage(&record);
    // A negative row image means none was found, so the first column's image is tried.
    if (item.image < 0 && first)
        item.image = handler->GetGridRowColumnImage(first, &record, 0);
    // A missing or unreadable setting leaves the item unplaced with its default position.
    if (GetGridStyle() == 5 && grid->GetEnableSaveRestore()) {
        CString place;
        if (handler->GetDBGridUserSettings(CIconPlacement::PlaceKey(grid->GetSysResID(), instId), place) &&
            CIconPlacement::ParsePlace(place, item.at))
            item.placed = true;
    }
    // A nonzero select makes the new item the only selected one; zero keeps the others selected.
    // The new item is not in the list yet, so its own flag is set separately.
    if (select)
        for (Item& other : m_items)
            other.selected = false;
    item.selected = select != 0;
    m_items.push_back(item);
    return copy;
}

// Null tells the caller there is nothing to drag. With a selection but no maker set, an empty
// image list is returned.
CImageList* CIconListView::CreateDraggingImageList(POINT* hotSpot) {
    if (GetGridListSelectedCount() == 0)
        return nullptr;
    return m_dragImage ? m_dragImage(hotSpot) : new CImageList;
}

// Other styles return 1 with nothing moved. In style 5 all dragged items shift by the same offset,
// so their arrangement is kept. A missing context or handler, or unusable id lists, returns 0
// before any item is touched.
int CIconListView::EndDragDropObject(CPoint point, int, _tagOBJDRAGGINGCONTEXT* context) {
    if (GetGridStyle() != 5)
        return 1;
    COXListHandler* handler = GetHandler();
    // Cannot be null from here on, since without a grid the style is 0 and the method has already
    // returned.
    ISysDBGrid* grid = GetSysDBGrid();
    std::vector<std::pair<int, int>> pairs;
    if (!context || !handler ||
        !CIconPlacement::DropPairs(handler->GetDragResIDs(), handler->GetDragInstIDs(), pairs))
        return 0;
    CPoint start(context->nHotSpotX, context->nHotSpotY);
    for (auto [resId, instId] : pairs) {
        int index = FindItem(resId, instId);
        // Dragged ids that have no item in this view are skipped and the rest still move.
        if (index < 0)
            continue;
        Item& item = m_items[index];
        item.at = CIconPlacement::DropPosition(point, item.at, start);
        item.placed = true;
        // Without save and restore the new place lasts only as long as the item.
        if (grid->GetEnableSaveRestore())
            handler->SetDBGridUserSettings(CIconPlacement::PlaceKey(resId, instId),
                                           CIconPlacement::PlaceValue(item.at));
    }
    Changed();
    return 1;
}

// Both callbacks are registered with the handler's cookie, so without a handler nothing is
// registered and the result is 0.
int CIconListView::RegisterBuildContextCallBack(ISysActInstContext* context) {
    COXListHandler* handler = GetHandler();
    if (!context || !handler)
        return 0;
    context->AddMacroCallback(&COXHandlerBase::MacroCallback, handler->GetCookie());
    context->SetBuildCtxCallback(&COXHandlerBase::BuildContextCallback, handler->GetCookie());
    return 1;
}

}  // namespace IconListCtrl
