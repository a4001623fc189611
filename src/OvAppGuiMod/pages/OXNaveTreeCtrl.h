// COXNaveTreeCtrl: the navigation tree window, a wxTreeCtrl (hidden root) that implements
// ITreeSink for its handler and forwards expanding, label edits, selection, the right click
// (the node's menu) and a node dragged onto another node with the mouse to it. A load on the
// worker reaches it through a hop that runs on the GUI thread (the handler drops its calls once
// it is gone, and it goes with the control).
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/treectrl.h>

#include <map>
#include <memory>

#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"

namespace NaveTreeCtrl {

class COXNaveTreeCtrl : public wxTreeCtrl, public ITreeSink {
public:
    explicit COXNaveTreeCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~COXNaveTreeCtrl() override;

    // Makes the handler (or takes the one given) and creates the tree from the act context;
    // FALSE when the tree metadata is missing (the control stays empty).
    BOOL Create(const CString& paramsXml, std::unique_ptr<COXNaveTreeHandler> handler = nullptr);
    COXNaveTreeHandler* GetTreeHandler() const { return m_handler.get(); }
    // The wx item of a sink item; invalid for 0 and unknown ids.
    wxTreeItemId GetWxItem(int item) const;
    int GetSinkItem(const wxTreeItemId& id) const;

    // ITreeSink; the wx forms of the same names stay usable with wx items.
    using wxTreeCtrl::Expand;
    using wxTreeCtrl::GetItemText;
    using wxTreeCtrl::SelectItem;
    using wxTreeCtrl::SetItemBold;
    using wxTreeCtrl::SetItemHasChildren;
    using wxTreeCtrl::SetItemText;
    int AddItem(int parent, const CString& text, int image, int selectedImage) override;
    void SetItemText(int item, const CString& text) override;
    CString GetItemText(int item) const override;
    void SetItemBold(int item, bool bold) override;
    bool IsItemBold(int item) const override;
    void SetItemColours(int item, int64_t text, int64_t background) override;
    void SetItemImages(int item, int image, int selectedImage) override;
    void SetItemHasChildren(int item, bool has) override;
    void SelectItem(int item) override;
    int GetSelectedItem() const override;
    void SetItemChecked(int item, bool checked) override;
    bool IsItemChecked(int item) const override;
    void Expand(int item) override;
    void DeleteItem(int item) override;
    int CopySubtree(int item, int newParent, int after, std::vector<std::pair<int, int>>& copied) override;
    int GetParent(int item) const override;
    std::vector<int> GetChildren(int item) const override;
    void BeginLabelEdit(int item) override;
    bool IsEditingLabel() const override;

private:
    void OnExpanding(wxTreeEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnActivated(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void Forget(const wxTreeItemId& id);

    std::unique_ptr<COXNaveTreeHandler> m_handler;
    std::map<int, wxTreeItemId> m_items;
    std::map<int, bool> m_checked;
    int m_next = 1;
    // The node drag in progress, as the handler filled it; null outside a drag.
    std::unique_ptr<NAVDRAGCONTEXT> m_drag;
};

}  // namespace NaveTreeCtrl
