// COXWndGroupBox (115): a wxStaticBox, a wxCheckBox as its label when it has one; BN_CLICKED.
#include <wx/checkbox.h>
#include <wx/statbox.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Draws a frame round other controls and, when asked, turns its caption into a check box that
// carries a value. CreateControlWnd fixes which of the two it is in m_bCheckBox; the value,
// caption and name methods then follow that flag. A click on the check box goes through
// OnControlNotify under the frame's id and reaches the handlers as BN_CLICKED.
IMPLEMENT_DYNCREATE(COXWndGroupBox, CObject)

BOOL COXWndGroupBox::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                      COXObject* builderData) {
    DestroyWindow();
    // The old check box went with its frame, and the new one may have none.
    m_checkBox = nullptr;
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    int align = IntProperty(L"HorizontalAlignment");
    // 1 centres the caption, 2 aligns it right; another number leaves the default.
    long style = align == 1 ? wxALIGN_CENTRE_HORIZONTAL : (align == 2 ? wxALIGN_RIGHT : 0);
    // Read once here: a later change of "HasCheckBox" counts only when the window is made again.
    m_bCheckBox = IntProperty(L"HasCheckBox") ? 1 : 0;
    // The check box is the box's child over its caption, so it goes with the box.
    auto* box = new wxStaticBox(owner, controlId, m_bCheckBox ? wxString() : ToWx(GetCaption()),
                                RectPos(rect), RectSize(rect), style);
    if (m_bCheckBox) {
        auto* label = new wxCheckBox(box, wxID_ANY, ToWx(GetCaption()), wxPoint(8, 0));
        m_checkBox = label;
        label->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            // Sends the frame's id, not the check box's automatic one, which AcceptsNotify would
            // refuse.
            OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr);
        });
    }
    TakeWindow(box);
    COLORREF colour = 0;
    if (ColourProperty(L"UseTextColor", L"TextColor", colour))
        box->SetForegroundColour(MakeWxColour(colour));
    if (ColourProperty(L"UseBackgroundColor", L"BackgroundColor", colour))
        box->SetBackgroundColour(MakeWxColour(colour));
    ApplyFontDesc();
    return TRUE;
}

// "1" or "0" with a check box; a plain frame has no value and answers an empty string.
CString COXWndGroupBox::GetControlValue() {
    auto* check = dynamic_cast<wxCheckBox*>(m_checkBox);
    if (!m_bCheckBox || !check || !AttachedWx())
        return CString();
    return check->GetValue() ? L"1" : L"0";
}

// SetValue sends no wxEVT_CHECKBOX, so setting the value here does not fire BN_CLICKED.
void COXWndGroupBox::SetControlValue(const wchar_t* value) {
    auto* check = dynamic_cast<wxCheckBox*>(m_checkBox);
    if (m_bCheckBox && check && AttachedWx())
        check->SetValue(COXStringHelper::ParseBOOL(value) != 0);
}

CString COXWndGroupBox::GetWindowText() {
    auto* check = dynamic_cast<wxCheckBox*>(m_checkBox);
    if (m_bCheckBox && check && AttachedWx())
        return FromWx(check->GetLabel());
    return COXWndControl::GetWindowText();
}

// Writes to the check box because the frame's own label was left empty; a label on the frame as
// well would show the caption twice.
void COXWndGroupBox::SetWindowText(const CString& text) {
    auto* check = dynamic_cast<wxCheckBox*>(m_checkBox);
    if (m_bCheckBox && check && AttachedWx())
        check->SetLabel(ToWx(text));
    else
        COXWndControl::SetWindowText(text);
}

// A plain frame is nameless, even with a "FieldName", as it holds no value to store under it.
CString COXWndGroupBox::GetControlName() {
    return m_bCheckBox ? COXWndControl::GetControlName() : CString();
}

// Codes other than a click are claimed too, but fire nothing.
BOOL COXWndGroupBox::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifyClicked)
        FireWndEvent(L"BN_CLICKED");
    return TRUE;
}

}  // namespace CommonControl
