// The tree drop-down of the combo box: COXWndTreeComboBox, a wxComboCtrl whose pop-up is
// COXWndComboBoxTree, a wxTreeCtrl. A value is a node's text (return-text flag) or the record id
// of a node of the selection resource; a text no node has is added as a top-level node.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/combo.h>
#include <wx/treectrl.h>

#include "OrvoPlatform/core/String.h"

namespace CommonControl {

class COXWndTreeComboBox;

class COXWndComboBoxTree : public wxTreeCtrl, public wxComboPopup {
public:
    explicit COXWndComboBoxTree(COXWndTreeComboBox* combo) : m_combo(combo) {}

    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return this; }
    void SetStringValue(const wxString& value) override;
    wxString GetStringValue() const override;
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;

    // The root item, made on first use.
    wxTreeItemId Root();
    // The first item with the text below the root; invalid when none.
    wxTreeItemId FindText(const wxString& text);
    // Records the record id of an item (0: none).
    void SetItemRecord(const wxTreeItemId& item, int recordId);
    int GetItemRecord(const wxTreeItemId& item) const;

private:
    COXWndTreeComboBox* m_combo;
};

class COXWndTreeComboBox : public wxComboCtrl {
public:
    COXWndTreeComboBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    void SetReturnText(int returnText) { m_bReturnText = returnText; }
    void SetSelectResID(int resId) { m_nSelectResID = resId; }
    void SetContextText(const CString& text) { m_strContext = text; }
    const CString& GetContextText() const { return m_strContext; }
    CString GetTreeValue();
    void SetTreeValue(const CString& value);
    COXWndComboBoxTree* Tree() { return m_tree; }

private:
    COXWndComboBoxTree* m_tree;
    int m_bReturnText = 0;
    int m_nSelectResID = 0;
    CString m_strText;
    int m_nNumber = 0;
    CString m_strContext;
};

}  // namespace CommonControl
