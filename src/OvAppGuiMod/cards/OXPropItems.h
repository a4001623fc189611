// The property items of the property list, one wxPGProperty per card-field input type, and the
// four own item classes (namespace AutoCardDialog): COXMultiLineProp (opens COvMultiLineEditDlg),
// COXCustomPickerProp (an act picks the value), COXStaticRefProp (records of a resource by their
// ids, shown by name) and COXIconPickerProp (input type 135, a legend shown by its image).
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/propgrid/props.h>

#include <map>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"

class ISysCardField;
class COXObject;

namespace AutoCardDialog {

class COXPropListModel;

// The item of the field by its "InputType"; null for input types that make no item.
wxPGProperty* CreatePropItem(ISysCardField* field, COXPropListModel* list);
// The item's value from text and as text, by the field's input type.
void SetPropItemValue(wxPGProperty* item, ISysCardField* field, const CString& text);
CString GetPropItemValue(wxPGProperty* item, ISysCardField* field);

class COXMultiLineProp : public wxLongStringProperty {
public:
    COXMultiLineProp(const wxString& label, const wxString& value, int scriptType);
    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

private:
    int m_nScriptType;
};

class COXCustomPickerProp : public wxLongStringProperty {
public:
    COXCustomPickerProp(const wxString& label, const wxString& value, int pickerActInst, int dispCustom,
                        const CString& customText, COXPropListModel* owner);
    wxString ValueToString(wxVariant& value, int flags = 0) const override;
    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

private:
    int m_nPickerActInst;
    int m_bDispCustom;
    CString m_strCustomText;
    COXPropListModel* m_owner;
};

class COXStaticRefProp : public wxLongStringProperty {
public:
    COXStaticRefProp(const wxString& label, int refResId, int firstId, int exePos, int multiple,
                     COXPropListModel* owner);
    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;
    // The ids as text; the names of the records are looked up and shown.
    virtual void SetIdsText(const CString& ids);
    CString GetIdsText() const;

protected:
    int m_nRefResID;
    CUIntArray m_ids;
    CStringArray m_names;
    int m_nExePos;
    int m_bMultiple;
    COXPropListModel* m_owner;
};

class COXIconPickerProp : public COXStaticRefProp {
public:
    COXIconPickerProp(const wxString& label, int refResId, int firstId, int iconActInst,
                      COXPropListModel* owner);
    void SetIdsText(const CString& ids) override;
    virtual void LoadLegendImage();
    wxSize OnMeasureImage(int item) const override;
    void OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData& paintData) override;

private:
    int m_nIconActInst;
    wxBitmap m_image;
};

}  // namespace AutoCardDialog
