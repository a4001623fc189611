// COXWndTreeComboBox and its pop-up tree.
#include "OvAppGuiMod/cards/OXWndTreeComboBox.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"

namespace CommonControl {

namespace {

// Puts a tree into the pop-up of a read-only combo box and converts between the selected node and
// a string value. Each node may carry a record id in a RecordData object, which the tree deletes
// together with the node. The return-text flag chooses between node texts and numbers, so it and
// the selection resource must be set before values are exchanged. SetTreeValue also keeps the
// incoming value in a member, and GetTreeValue falls back on it when the selection gives no
// answer.
class RecordData : public wxTreeItemData {
public:
    explicit RecordData(int recordId) : id(recordId) {}
    int id;
};

}  // namespace

bool COXWndComboBoxTree::Create(wxWindow* parent) {
    return wxTreeCtrl::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxBORDER_SIMPLE);
}

// A text that matches no node leaves the selection as it was.
void COXWndComboBoxTree::SetStringValue(const wxString& value) {
    wxTreeItemId item = FindText(value);
    if (item.IsOk())
        SelectItem(item);
}

wxString COXWndComboBoxTree::GetStringValue() const {
    wxTreeItemId item = GetSelection();
    return item.IsOk() ? GetItemText(item) : wxString();
}

wxSize COXWndComboBoxTree::GetAdjustedSize(int minWidth, int, int) {
    // The pop-up is at least 200 wide and has a fixed height: a minimum of 120 gives 200x159, one
    // of 350 gives 350x159.
    return wxSize(minWidth < 200 ? 200 : minWidth, 159);
}

wxTreeItemId COXWndComboBoxTree::Root() {
    wxTreeItemId root = GetRootItem();
    return root.IsOk() ? root : AddRoot(wxString());
}

wxTreeItemId COXWndComboBoxTree::FindText(const wxString& text) {
    wxTreeItemIdValue cookie;
    // Walks the root's direct children; nodes nested deeper are not found.
    for (wxTreeItemId item = GetFirstChild(Root(), cookie); item.IsOk(); item = GetNextChild(Root(), cookie))
        if (GetItemText(item) == text)
            return item;
    return wxTreeItemId();
}

void COXWndComboBoxTree::SetItemRecord(const wxTreeItemId& item, int recordId) {
    SetItemData(item, new RecordData(recordId));
}

int COXWndComboBoxTree::GetItemRecord(const wxTreeItemId& item) const {
    // An invalid item and a node without data both give 0, the same as a recorded 0.
    auto* data = item.IsOk() ? dynamic_cast<RecordData*>(GetItemData(item)) : nullptr;
    return data ? data->id : 0;
}

COXWndTreeComboBox::COXWndTreeComboBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxComboCtrl(parent, id, wxString(), pos, size, wxCB_READONLY), m_tree(new COXWndComboBoxTree(this)) {
    SetPopupControl(m_tree);
    // Creates the tree at once instead of at the first drop-down, because values are set and read
    // through it before the pop-up has ever been opened.
    EnsurePopupControl();
}

CString COXWndTreeComboBox::GetTreeValue() {
    wxTreeItemId item = m_tree->GetSelection();
    if (item.IsOk() && item != m_tree->GetRootItem()) {
        if (m_bReturnText)
            return FromWx(m_tree->GetItemText(item));
        int record = m_tree->GetItemRecord(item);
        // Without a selection resource or a positive record id, control falls through to the
        // number last set.
        if (m_nSelectResID > 0 && record > 0)
            return COXStringHelper::toString(record);
    } else if (m_bReturnText) {
        return m_strText;
    }
    return COXStringHelper::toString(m_nNumber);
}

void COXWndTreeComboBox::SetTreeValue(const CString& value) {
    if (m_bReturnText) {
        m_strText = value;
        if (value.IsEmpty()) {
            m_tree->SelectItem(m_tree->Root());
            SetText(wxString());
            return;
        }
        wxTreeItemId item = m_tree->FindText(ToWx(value));
        // Without a node of its own the text could not be selected, and GetTreeValue would go on
        // returning the text of the node selected before.
        if (!item.IsOk())
            item = m_tree->AppendItem(m_tree->Root(), ToWx(value));
        m_tree->SelectItem(item);
        SetText(ToWx(value));
        return;
    }
    m_nNumber = COXStringHelper::ParseINT(value);
    wxTreeItemId root = m_tree->Root();
    // Moving to the root drops the old selection, so a number that no node has is returned from
    // m_nNumber and not replaced by the previous node's id.
    m_tree->SelectItem(root);
    if (m_nSelectResID <= 0 || m_nNumber < 0)
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = m_tree->GetFirstChild(root, cookie); item.IsOk();
         item = m_tree->GetNextChild(root, cookie)) {
        if (m_tree->GetItemRecord(item) == m_nNumber) {
            m_tree->SelectItem(item);
            SetText(m_tree->GetItemText(item));
            return;
        }
    }
}

}  // namespace CommonControl
