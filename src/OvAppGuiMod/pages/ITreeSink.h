// ITreeSink: the tree control as the navigation tree handler drives it. Items are ints, 0 is
// none (and, as a parent, the root). The wx tree implements it on the GUI thread; CTreeSinkModel
// is the headless one.
#pragma once

#include <cstdint>
#include <vector>

#include "OrvoPlatform/core/String.h"

class ISysNavTreeNode;

namespace NaveTreeCtrl {

class ITreeSink {
public:
    virtual ~ITreeSink() = default;

    // Appends a child with the text and images under parent (0: the root); the new item or 0.
    virtual int AddItem(int parent, const CString& text, int image, int selectedImage) = 0;
    virtual void SetItemText(int item, const CString& text) = 0;
    virtual CString GetItemText(int item) const = 0;
    virtual void SetItemBold(int item, bool bold) = 0;
    virtual bool IsItemBold(int item) const = 0;
    // Colours in the 0x00BBGGRR form; -1 leaves the colour as it is, -2 restores the control's own.
    virtual void SetItemColours(int item, int64_t text, int64_t background) = 0;
    virtual void SetItemImages(int item, int image, int selectedImage) = 0;
    // Shows or hides the expand button without loading anything.
    virtual void SetItemHasChildren(int item, bool has) = 0;
    virtual void SelectItem(int item) = 0;
    virtual int GetSelectedItem() const = 0;
    // The check state bit, set without moving the selection.
    virtual void SetItemChecked(int item, bool checked) = 0;
    virtual bool IsItemChecked(int item) const = 0;
    virtual void Expand(int item) = 0;
    // Deletes the item and its subtree.
    virtual void DeleteItem(int item) = 0;
    // Copies item's subtree under newParent after `after` (0: last); the copy of item or 0. The
    // pairs (old, new) of every copied item go to copied, parents before children.
    virtual int CopySubtree(int item, int newParent, int after, std::vector<std::pair<int, int>>& copied) = 0;
    virtual int GetParent(int item) const = 0;
    virtual std::vector<int> GetChildren(int item) const = 0;
    // Starts the label editor on the item; nothing by default.
    virtual void BeginLabelEdit(int item) { (void)item; }
    // Whether a label editor is open; false by default.
    virtual bool IsEditingLabel() const { return false; }

    // Told once a full load was applied.
    virtual void OnTreeLoaded() {}
    virtual void OnTreeItemAdded(int item, ISysNavTreeNode* node) { (void)item, (void)node; }
};

}  // namespace NaveTreeCtrl
