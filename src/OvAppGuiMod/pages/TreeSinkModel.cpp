// CTreeSinkModel: the in-memory tree.
#include "OvAppGuiMod/pages/TreeSinkModel.h"

#include <algorithm>

namespace NaveTreeCtrl {

// Uses find rather than the index operator, which would create an item for an unknown id. The
// pointer stays valid until that item is erased, since adding to a std::map does not move its
// elements.
CTreeSinkModel::Item* CTreeSinkModel::Get(int item) {
    auto found = m_items.find(item);
    return found == m_items.end() ? nullptr : &found->second;
}

const CTreeSinkModel::Item* CTreeSinkModel::Find(int item) const {
    auto found = m_items.find(item);
    return found == m_items.end() ? nullptr : &found->second;
}

// Ids start at 1 and the counter only grows, so the id of a deleted item is not given out again.
// That leaves 0 free to mean "top level" as a parent and "not added" as a result, which is what an
// unknown parent gets.
int CTreeSinkModel::AddItem(int parent, const CString& text, int image, int selectedImage) {
    if (parent && !Get(parent))
        return 0;
    int id = m_next++;
    Item& added = m_items[id];
    added.parent = parent;
    added.text = text;
    added.image = image;
    added.selectedImage = selectedImage;
    (parent ? Get(parent)->children : m_roots).push_back(id);
    return id;
}

void CTreeSinkModel::SetItemText(int item, const CString& text) {
    if (Item* found = Get(item))
        found->text = text;
}

CString CTreeSinkModel::GetItemText(int item) const {
    const Item* found = Find(item);
    return found ? found->text : CString();
}

void CTreeSinkModel::SetItemBold(int item, bool bold) {
    if (Item* found = Get(item))
        found->bold = bold;
}

bool CTreeSinkModel::IsItemBold(int item) const {
    const Item* found = Find(item);
    return found && found->bold;
}

// For each colour, 0 or more sets it, -2 resets it to -1, and any other negative value leaves it
// alone. So (item, 255, -1) changes the text colour and keeps the background.
void CTreeSinkModel::SetItemColours(int item, int64_t text, int64_t background) {
    if (Item* found = Get(item)) {
        if (text >= 0 || text == -2)
            found->textColour = text >= 0 ? text : -1;
        if (background >= 0 || background == -2)
            found->backColour = background >= 0 ? background : -1;
    }
}

void CTreeSinkModel::SetItemImages(int item, int image, int selectedImage) {
    if (Item* found = Get(item))
        found->image = image, found->selectedImage = selectedImage;
}

void CTreeSinkModel::SetItemHasChildren(int item, bool has) {
    if (Item* found = Get(item))
        found->hasChildren = has;
}

// An unknown id clears the selection, and the counter goes up in either case.
void CTreeSinkModel::SelectItem(int item) {
    m_selection = Find(item) ? item : 0;
    ++selections;
}

void CTreeSinkModel::SetItemChecked(int item, bool checked) {
    if (Item* found = Get(item))
        found->checked = checked;
}

bool CTreeSinkModel::IsItemChecked(int item) const {
    const Item* found = Find(item);
    return found && found->checked;
}

void CTreeSinkModel::Expand(int item) {
    if (Item* found = Get(item))
        found->expanded = true;
}

// Deletes depth first, so the selection is also cleared when the selected item lies deeper in the
// subtree.
void CTreeSinkModel::DeleteItem(int item) {
    Item* found = Get(item);
    if (!found)
        return;
    // Loops over a copy because each nested call removes its child from the original list.
    for (int child : std::vector<int>(found->children))
        DeleteItem(child);
    found = Get(item);
    // The item must leave its parent's list, or the roots, before it is erased; otherwise that
    // list would keep an id without an item.
    auto& siblings = found->parent ? Get(found->parent)->children : m_roots;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    if (m_selection == item)
        m_selection = 0;
    m_items.erase(item);
}

// Copies text, images, colours and flags to a new id, then does the same for the children. The
// pairs of old and new id are appended parent first, and the result is the id of the top copy, or
// 0 when the item or the new parent is unknown.
int CTreeSinkModel::CopySubtree(int item, int newParent, int after,
                                std::vector<std::pair<int, int>>& copied) {
    const Item* source = Find(item);
    if (!source || (newParent && !Find(newParent)))
        return 0;
    Item copy = *source;
    copy.parent = newParent;
    // The copied list names the source's children; the recursion below fills it with the new ids.
    copy.children.clear();
    int id = m_next++;
    m_items[id] = copy;
    auto& siblings = newParent ? Get(newParent)->children : m_roots;
    // With siblings 1, 2, 3 and after 2, a new item 4 gives 1, 2, 4, 3. An id not in the list puts
    // the copy last; the recursion passes 0 for this, which keeps the children in source order.
    auto at = std::find(siblings.begin(), siblings.end(), after);
    siblings.insert(at == siblings.end() ? siblings.end() : at + 1, id);
    copied.emplace_back(item, id);
    for (int child : std::vector<int>(Find(item)->children))
        CopySubtree(child, id, 0, copied);
    return id;
}

// Returns 0 both for a top-level item and for an unknown one.
int CTreeSinkModel::GetParent(int item) const {
    const Item* found = Find(item);
    return found ? found->parent : 0;
}

// The list is returned by value, so a caller may change the tree while looping over it. Item 0
// stands for the top level.
std::vector<int> CTreeSinkModel::GetChildren(int item) const {
    if (!item)
        return m_roots;
    const Item* found = Find(item);
    return found ? found->children : std::vector<int>();
}

CString CTreeSinkModel::ChildTexts(int parent) const {
    CString out;
    bool first = true;
    for (int child : GetChildren(parent)) {
        out += (first ? L"" : L",") + GetItemText(child);
        first = false;
    }
    return out;
}

// The comparison is exact and covers direct children only; among equal texts the first in sibling
// order wins.
int CTreeSinkModel::FindChild(int parent, const CString& text) const {
    for (int child : GetChildren(parent))
        if (GetItemText(child) == text)
            return child;
    return 0;
}

}  // namespace NaveTreeCtrl
