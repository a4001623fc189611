// COXNaveTreeCtrl: the tree window over wxTreeCtrl.
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"

#include <wx/app.h>

#include "OvComClient/metadata/ISysNavTree.h"

namespace NaveTreeCtrl {

namespace {

// The sink id an item carries.
class ItemId : public wxTreeItemData {
public:
    explicit ItemId(int id) : id(id) {}
    int id;
};

// Posted calls of the handler's worker run on the GUI thread.
class WxHop : public GridListCtrl::IListDispatcher {
public:
    // CallAfter only queues the call, so Post returns before it has run and the worker must not
    // count on its effects yet.
    void Post(std::function<void()> call) override { wxTheApp->CallAfter(std::move(call)); }
};

// The red part sits in the lowest byte, then green, then blue: 255 gives pure red and 65280 pure
// green.
wxColour FromColorRef(int64_t value) {
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

COXNaveTreeCtrl::COXNaveTreeCtrl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS) {
    // The root stays hidden and carries no ItemId. It stands for item 0, under which top-level
    // items are added.
    AddRoot(wxT("root"));
    Bind(wxEVT_TREE_ITEM_EXPANDING, &COXNaveTreeCtrl::OnExpanding, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &COXNaveTreeCtrl::OnSelChanged, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &COXNaveTreeCtrl::OnActivated, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &COXNaveTreeCtrl::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &COXNaveTreeCtrl::OnEndLabelEdit, this);
    Bind(wxEVT_TREE_ITEM_MENU, &COXNaveTreeCtrl::OnItemMenu, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &COXNaveTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_TREE_END_DRAG, &COXNaveTreeCtrl::OnEndDrag, this);
}

// The settings are saved and the handler is dropped while the control still exists, because the
// handler was given this control as its tree and may still ask it for items.
COXNaveTreeCtrl::~COXNaveTreeCtrl() {
    if (m_handler)
        m_handler->SaveNavTreeUserSettings();
    m_handler.reset();
}

// Takes over the given handler, or makes a plain one. The dispatcher is set before CreateNavTree,
// so it is in place from the first load on. The style is read afterwards, since it comes from the
// handler.
BOOL COXNaveTreeCtrl::Create(const CString& paramsXml, std::unique_ptr<COXNaveTreeHandler> handler) {
    m_handler = handler ? std::move(handler) : std::make_unique<COXNaveTreeHandler>();
    m_handler->SetDispatcher(std::make_shared<WxHop>());
    if (!m_handler->CreateNavTree(this, paramsXml))
        return FALSE;
    unsigned style = m_handler->GetTreeCtrlStyle();
    long wxStyle = GetWindowStyle() | wxTR_HIDE_ROOT;
    if (style & kHasLines)
        wxStyle |= wxTR_LINES_AT_ROOT;
    // Label editing was switched on in the constructor, so here it only has to be taken away.
    if (!(style & kEditLabels))
        wxStyle &= ~wxTR_EDIT_LABELS;
    if (style & kTrackSelect)
        wxStyle |= wxTR_FULL_ROW_HIGHLIGHT;
    SetWindowStyle(wxStyle);
    return TRUE;
}

// Item 0 gives the hidden root and an unknown id an invalid wx item. Methods that change or read a
// single item therefore also test for 0, or they would reach the root; AddItem and GetChildren
// accept 0 on purpose.
wxTreeItemId COXNaveTreeCtrl::GetWxItem(int item) const {
    if (!item)
        return GetRootItem();
    auto found = m_items.find(item);
    return found == m_items.end() ? wxTreeItemId() : found->second;
}

int COXNaveTreeCtrl::GetSinkItem(const wxTreeItemId& id) const {
    auto* data = id.IsOk() ? dynamic_cast<ItemId*>(GetItemData(id)) : nullptr;
    // The root has no ItemId and so comes back as 0, which makes 0 the parent of a top-level item.
    return data ? data->id : 0;
}

int COXNaveTreeCtrl::AddItem(int parent, const CString& text, int image, int selectedImage) {
    wxTreeItemId under = GetWxItem(parent);
    if (!under.IsOk())
        return 0;
    // Ids only count up, so the id of a deleted item finds nothing instead of a newer item. The wx
    // control owns the ItemId and frees it with the item.
    int id = m_next++;
    wxTreeItemId made = AppendItem(under, wxString(text.GetString()), image, selectedImage, new ItemId(id));
    m_items[id] = made;
    return id;
}

void COXNaveTreeCtrl::SetItemText(int item, const CString& text) {
    wxTreeItemId id = GetWxItem(item);
    if (item && id.IsOk())
        wxTreeCtrl::SetItemText(id, wxString(text.GetString()));
}

CString COXNaveTreeCtrl::GetItemText(int item) const {
    wxTreeItemId id = GetWxItem(item);
    return item && id.IsOk() ? CString(wxTreeCtrl::GetItemText(id).wc_str()) : CString();
}

void COXNaveTreeCtrl::SetItemBold(int item, bool bold) {
    wxTreeItemId id = GetWxItem(item);
    if (item && id.IsOk())
        wxTreeCtrl::SetItemBold(id, bold);
}

bool COXNaveTreeCtrl::IsItemBold(int item) const {
    wxTreeItemId id = GetWxItem(item);
    return item && id.IsOk() && IsBold(id);
}

void COXNaveTreeCtrl::SetItemColours(int item, int64_t text, int64_t background) {
    wxTreeItemId id = GetWxItem(item);
    if (!item || !id.IsOk())
        return;
    // A value of 0 or more is a colour, -2 goes back to the default, and other negative values
    // leave the colour alone. Text -1 with background -2 thus resets only the background.
    if (text >= 0 || text == -2)
        SetItemTextColour(id, text >= 0 ? FromColorRef(text) : wxNullColour);
    if (background >= 0 || background == -2)
        SetItemBackgroundColour(id, background >= 0 ? FromColorRef(background) : wxNullColour);
}

void COXNaveTreeCtrl::SetItemImages(int item, int image, int selectedImage) {
    wxTreeItemId id = GetWxItem(item);
    if (!item || !id.IsOk() || !GetImageList())
        return;
    SetItemImage(id, image, wxTreeItemIcon_Normal);
    SetItemImage(id, selectedImage, wxTreeItemIcon_Selected);
}

void COXNaveTreeCtrl::SetItemHasChildren(int item, bool has) {
    wxTreeItemId id = GetWxItem(item);
    if (item && id.IsOk())
        wxTreeCtrl::SetItemHasChildren(id, has);
}

void COXNaveTreeCtrl::SelectItem(int item) {
    wxTreeItemId id = GetWxItem(item);
    if (item && id.IsOk())
        wxTreeCtrl::SelectItem(id);
}

int COXNaveTreeCtrl::GetSelectedItem() const {
    return GetSinkItem(wxTreeCtrl::GetSelection());
}

void COXNaveTreeCtrl::SetItemChecked(int item, bool checked) {
    if (GetWxItem(item).IsOk())
        m_checked[item] = checked;
}

bool COXNaveTreeCtrl::IsItemChecked(int item) const {
    // Check marks live only in this map; an item that was never set counts as unchecked.
    auto found = m_checked.find(item);
    return found != m_checked.end() && found->second;
}

void COXNaveTreeCtrl::Expand(int item) {
    wxTreeItemId id = GetWxItem(item);
    if (item && id.IsOk())
        wxTreeCtrl::Expand(id);
}

// Drops a whole branch from both maps, children before their parent. For item 3 with children 4
// and 5, the entries of 4 and 5 go first, then that of 3.
void COXNaveTreeCtrl::Forget(const wxTreeItemId& id) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(id, cookie); child.IsOk(); child = GetNextChild(id, cookie))
        Forget(child);
    int item = GetSinkItem(id);
    m_items.erase(item);
    m_checked.erase(item);
}

void COXNaveTreeCtrl::DeleteItem(int item) {
    wxTreeItemId id = GetWxItem(item);
    if (!item || !id.IsOk())
        return;
    // Deleting a wx item also deletes everything below it, so the ids must be collected while the
    // items can still be read.
    Forget(id);
    Delete(id);
}

// Appends a copy of the branch as the last child of newParent and lists each pair of old and new
// id, parents before children, so the caller can carry over what it keeps per item. Copying item 3
// with child 4 when the next id is 10 lists (3, 10) and (4, 11). newParent must lie outside the
// branch, or the copy would keep meeting its own new items. Colours and check marks are not taken
// along.
int COXNaveTreeCtrl::CopySubtree(int item, int newParent, int after,
                                 std::vector<std::pair<int, int>>& copied) {
    wxTreeItemId source = GetWxItem(item), under = GetWxItem(newParent);
    if (!item || !source.IsOk() || !under.IsOk())
        return 0;
    (void)after;
    int id = m_next++;
    wxTreeItemId made = AppendItem(under, wxTreeCtrl::GetItemText(source), GetItemImage(source),
                                   GetItemImage(source, wxTreeItemIcon_Selected), new ItemId(id));
    wxTreeCtrl::SetItemBold(made, IsBold(source));
    wxTreeCtrl::SetItemHasChildren(made, ItemHasChildren(source));
    m_items[id] = made;
    copied.emplace_back(item, id);
    for (int child : GetChildren(item))
        CopySubtree(child, id, 0, copied);
    return id;
}

int COXNaveTreeCtrl::GetParent(int item) const {
    wxTreeItemId id = GetWxItem(item);
    return item && id.IsOk() ? GetSinkItem(GetItemParent(id)) : 0;
}

std::vector<int> COXNaveTreeCtrl::GetChildren(int item) const {
    std::vector<int> children;
    wxTreeItemId id = GetWxItem(item);
    if (!id.IsOk())
        return children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(id, cookie); child.IsOk(); child = GetNextChild(id, cookie))
        children.push_back(GetSinkItem(child));
    return children;
}

void COXNaveTreeCtrl::OnExpanding(wxTreeEvent& event) {
    // wx sends this before the branch opens, so children the handler adds now are shown by the
    // same expansion.
    if (m_handler)
        m_handler->OnItemExpanding(GetSinkItem(event.GetItem()));
    event.Skip();
}

void COXNaveTreeCtrl::OnSelChanged(wxTreeEvent& event) {
    event.Skip();
    // The event can come without an item when the selection is cleared; the handler is not told of
    // that.
    if (m_handler && event.GetItem().IsOk())
        m_handler->OnTreeSelChanged(GetSinkItem(event.GetItem()));
}

void COXNaveTreeCtrl::OnActivated(wxTreeEvent& event) {
    // wx also sends this event for a choice made from the keyboard, so OnTreeDblClk does not
    // always mean a mouse click.
    if (m_handler && event.GetItem().IsOk())
        m_handler->OnTreeDblClk(GetSinkItem(event.GetItem()));
}

// A right click (or the menu key) chooses the item first, then shows its node's menu.
void COXNaveTreeCtrl::OnItemMenu(wxTreeEvent& event) {
    wxTreeItemId id = event.GetItem();
    if (!m_handler || !id.IsOk())
        return;
    if (wxTreeCtrl::GetSelection() != id)
        wxTreeCtrl::SelectItem(id);
    wxPoint at = event.GetPoint();
    // Without a mouse position the menu opens at the lower left of the item's label. The handler
    // expects screen coordinates, hence the conversion after it.
    if (at == wxDefaultPosition) {
        wxRect label;
        GetBoundingRect(id, label, true);
        at = label.GetBottomLeft();
    }
    at = ClientToScreen(at);
    m_handler->OnTreeRClick(CPoint(at.x, at.y));
}

// The handler decides whether the node may be dragged; the control draws the drag.
void COXNaveTreeCtrl::OnBeginDrag(wxTreeEvent& event) {
    // What an earlier drag left behind is dropped first, so OnEndDrag can only meet the context of
    // the current one.
    m_drag.reset();
    int item = GetSinkItem(event.GetItem());
    if (!m_handler || !item || IsEditingLabel())
        return;
    auto drag = std::make_unique<NAVDRAGCONTEXT>();
    if (!m_handler->OnBeginDrag(item, *drag))
        return;
    m_drag = std::move(drag);
    // wx refuses a tree drag unless the event is allowed, so each early return above means that no
    // drag starts.
    event.Allow();
}

// The drop runs once the control has finished with the mouse: it deletes the dragged item.
void COXNaveTreeCtrl::OnEndDrag(wxTreeEvent& event) {
    // The context moves out of m_drag into shared ownership, because the queued call must be
    // copyable and outlives this event. A drop on no item ends here and frees it.
    std::shared_ptr<NAVDRAGCONTEXT> drag(std::move(m_drag));
    int target = GetSinkItem(event.GetItem());
    if (!drag || !target)
        return;
    CallAfter([this, drag, target] {
        // The target is looked up again, since it may have been deleted between the drop and this
        // call.
        if (m_handler && GetWxItem(target).IsOk())
            m_handler->DropDraggingObject(*drag, target);
    });
}

void COXNaveTreeCtrl::OnBeginLabelEdit(wxTreeEvent& event) {
    CString text;
    int limit = 0;
    // Only the selected item can be edited, because OnBeginLabelEdit is not told which item is
    // meant. The handler may refuse as well; otherwise it gives the text to edit and its length
    // limit.
    if (!m_handler || GetSinkItem(event.GetItem()) != GetSelectedItem() ||
        !m_handler->OnBeginLabelEdit(text, limit)) {
        event.Veto();
        return;
    }
    if (wxTextCtrl* edit = GetEditControl()) {
        // The box starts with the handler's text, which need not be the label the tree shows.
        edit->SetValue(wxString(text.GetString()));
        edit->SetMaxLength(limit);
    }
}

void COXNaveTreeCtrl::OnEndLabelEdit(wxTreeEvent& event) {
    // The label is rebuilt by the handler; the typed text is never kept as it is.
    event.Veto();
    if (!m_handler)
        return;
    if (event.IsEditCancelled()) {
        // Null means the edit was cancelled, while an empty typed text is passed on as a real,
        // empty string.
        m_handler->OnEndLabelEdit(nullptr);
        return;
    }
    CString typed(event.GetLabel().wc_str());
    m_handler->OnEndLabelEdit(&typed);
}

void COXNaveTreeCtrl::BeginLabelEdit(int item) {
    wxTreeItemId id = GetWxItem(item);
    // EditLabel raises the begin event, so OnBeginLabelEdit can still refuse the edit.
    if (id.IsOk())
        EditLabel(id);
}

bool COXNaveTreeCtrl::IsEditingLabel() const {
    return GetEditControl() != nullptr;
}

}  // namespace NaveTreeCtrl
