// The tree-list view's in-place editors, as wxGrid cell editors with the control id 2134:
// COXBCGPInPlaceEdit, a text box with the field's mask, length and colours and a "..." button
// for folders, files, multi-line text and references; COXBCGPInPlaceCombo, a drop-down list of
// the field's options. The keys of CCellEditRules move between cells through message 1457.
// Thread safety: GUI thread only.
#pragma once

#include <wx/grid.h>

#include "OvAppGuiMod/cards/OXTextLimit.h"
#include "OvAppGuiMod/lists/InPlaceEditInfo.h"
#include "OvAppGuiMod/lists/MaskFormat.h"
#include "OvAppGuiMod/lists/StaticRefModel.h"

class wxButton;
class wxComboBox;
class wxTextCtrl;
class ISysDBGridField;

namespace BCGPListCtrl {

class COXBCGPListCtrl;

class COXBCGPInPlaceEdit : public wxGridCellEditor {
public:
    // The field's settings are read now; the field need not outlive the editor.
    COXBCGPInPlaceEdit(COXBCGPListCtrl* owner, ISysDBGridField* field, const INPLACEEDITINFO& info);
    ~COXBCGPInPlaceEdit() override;
    void Destroy() override;

    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
    void SetSize(const wxRect& rect) override;
    void Show(bool show, wxGridCellAttr* attr = nullptr) override;
    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    void Reset() override;
    wxString GetValue() const override;
    wxGridCellEditor* Clone() const override;

    wxTextCtrl* Text() const;
    wxButton* BrowseButton() const { return m_button; }
    int BrowseKind() const { return m_browseKind; }
    // The text a commit writes: the box's text (its typed value when masked), or for a
    // reference the ids and names document.
    CString CommittedText() const;

private:
    void OnKey(wxKeyEvent& event);
    void OnBrowse();

    COXBCGPListCtrl* m_owner;
    INPLACEEDITINFO m_info;
    int m_inputType = 0;
    int m_browseKind = -1;
    bool m_multiLine = false;
    bool m_customBrowse = false;
    int m_browseActInsId = 0;
    bool m_initSelAll = false;
    int m_limit = 0;
    long m_fore = -1, m_back = -1;
    bool m_bold = false;
    CString m_title, m_defaultExt, m_fileFilter;
    bool m_save = false, m_multipleFiles = false;
    CMaskFormat m_mask;
    CommonControl::COXTextLimit m_length;
    SearchRecord::CStaticRefModel m_refs;
    wxButton* m_button = nullptr;
    wxEvtHandler* m_keys = nullptr;
    bool m_cancelled = false;
    bool m_browsing = false;
    CString m_value;
};

class COXBCGPInPlaceCombo : public wxGridCellEditor {
public:
    COXBCGPInPlaceCombo(COXBCGPListCtrl* owner, ISysDBGridField* field, const INPLACEEDITINFO& info);
    // false when the options' values do not match their labels (no editor then).
    bool HasOptions() const { return m_valid; }

    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    void Reset() override;
    wxString GetValue() const override;
    wxGridCellEditor* Clone() const override;

    wxComboBox* Combo() const;
    // The label, and "," and its value when the options have values.
    CString CommittedText() const;

private:
    COXBCGPListCtrl* m_owner;
    INPLACEEDITINFO m_info;
    CStringArray m_labels;
    CUIntArray m_values;
    bool m_valid = true;
    long m_fore = -1, m_back = -1;
    bool m_cancelled = false;
    CString m_value;
};

}  // namespace BCGPListCtrl
