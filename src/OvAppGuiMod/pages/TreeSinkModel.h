// CTreeSinkModel: a tree of items in memory that implements ITreeSink; the tests read what the
// handler did to the tree from it.
//
// Thread safety: none; used on one thread.
#pragma once

#include <map>

#include "OvAppGuiMod/pages/ITreeSink.h"

namespace NaveTreeCtrl {

class CTreeSinkModel : public ITreeSink {
public:
    struct Item {
        int parent = 0;
        CString text;
        int image = -1, selectedImage = -1;
        bool bold = false, hasChildren = false, checked = false, expanded = false;
        int64_t textColour = -1, backColour = -1;
        std::vector<int> children;
    };

    int AddItem(int parent, const CString& text, int image, int selectedImage) override;
    void SetItemText(int item, const CString& text) override;
    CString GetItemText(int item) const override;
    void SetItemBold(int item, bool bold) override;
    bool IsItemBold(int item) const override;
    void SetItemColours(int item, int64_t text, int64_t background) override;
    void SetItemImages(int item, int image, int selectedImage) override;
    void SetItemHasChildren(int item, bool has) override;
    void SelectItem(int item) override;
    int GetSelectedItem() const override { return m_selection; }
    void SetItemChecked(int item, bool checked) override;
    bool IsItemChecked(int item) const override;
    void Expand(int item) override;
    void DeleteItem(int item) override;
    int CopySubtree(int item, int newParent, int after, std::vector<std::pair<int, int>>& copied) override;
    int GetParent(int item) const override;
    std::vector<int> GetChildren(int item) const override;
    void OnTreeLoaded() override { ++loaded; }
    void OnTreeItemAdded(int, ISysNavTreeNode*) override { ++added; }

    // The item, or null when it does not exist.
    const Item* Find(int item) const;
    // The texts of the children of parent, joined by ",".
    CString ChildTexts(int parent) const;
    // The child of parent with that text; 0 when none.
    int FindChild(int parent, const CString& text) const;
    size_t Size() const { return m_items.size(); }

    int loaded = 0, added = 0, selections = 0;

private:
    Item* Get(int item);
    std::map<int, Item> m_items;
    std::vector<int> m_roots;
    int m_next = 1;
    int m_selection = 0;
};

}  // namespace NaveTreeCtrl
