// CommonTools::COXBCGPToolBar: a tool bar of the metadata drawn from its COXToolBarModel: buttons
// with legend images (16 or 32 pixels), text labels, combo boxes (a drop-down list, or editable
// with "Type" 2) and edit boxes with their colours. Combo events become the model's notification
// codes (1 selection, 3 focus, 4 focus lost, 5 and 6 edit) and run what the model decides; a
// button click asks the model too, which posts WM_COMMAND to the owner frame. A button without a
// legend shows no image. The model belongs to the frame's handler and outlives the bar.
//
// Thread safety: GUI thread only.
#pragma once

#include <map>

#include <wx/aui/auibar.h>

#include "OrvoPlatform/core/WinTypes.h"

class COXToolBarModel;
class wxComboBox;
class wxTextCtrl;

namespace CommonTools {

class COXBCGPToolBar : public wxAuiToolBar {
public:
    // The bar of the model as a child of the owner frame; ownerHandle receives its commands.
    COXBCGPToolBar(wxWindow* owner, COXToolBarModel& model, HWND ownerHandle);
    ~COXBCGPToolBar() override;

    COXToolBarModel& GetModel() { return m_model; }
    int GetToolBarID() const;
    wxString GetTitle() const;
    // Re-tints the button images for the look style.
    void ApplyLook(int style);
    // The control of an element's command id (combo or edit box); null when none.
    wxWindow* FindElementControl(UINT cmdId);
    // Reports a combo notification as the user's action would (tests use it too).
    void NotifyCombo(UINT cmdId, int code);
    // Reports a button click.
    void ClickButton(UINT cmdId);

private:
    void Build();
    void OnTool(wxCommandEvent& event);

    COXToolBarModel& m_model;
    HWND m_owner;
    std::map<UINT, wxWindow*> m_controls;
    std::map<UINT, wxBitmap> m_images;
};

}  // namespace CommonTools

using CommonTools::COXBCGPToolBar;
