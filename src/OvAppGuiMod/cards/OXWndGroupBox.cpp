// COXWndGroupBox (115): a wxStaticBox, a wxCheckBox as its label when it has one; BN_CLICKED.
#include <wx/checkbox.h>
#include <wx/statbox.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

IMPLEMENT_DYNCREATE(COXWndGroupBox, CObject)

BOOL COXWndGroupBox::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                      COXObject* builderData) {
    DestroyWindow();
    m_checkBox = nullptr;
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    int align = IntProperty(L"HorizontalAlignment");
    long style = align == 1 ? wxALIGN_CENTRE_HORIZONTAL : (align == 2 ? wxALIGN_RIGHT : 0);
    m_bCheckBox = IntProperty(L"HasCheckBox") ? 1 : 0;
    wxStaticBox* box = nullptr;
    if (m_bCheckBox) {
        auto* label = new wxCheckBox(owner, wxID_ANY, ToWx(GetCaption()));
        box = new wxStaticBox(owner, controlId, label, RectPos(rect), RectSize(rect), style);
        m_checkBox = label;
        label->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr);
        });
    } else {
        box = new wxStaticBox(owner, controlId, ToWx(GetCaption()), RectPos(rect), RectSize(rect), style);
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

CString COXWndGroupBox::GetControlValue() {
    auto* check = dynamic_cast<wxCheckBox*>(m_checkBox);
    if (!m_bCheckBox || !check || !AttachedWx())
        return CString();
    return check->GetValue() ? L"1" : L"0";
}

void COXWndGroupBox::SetControlValue(const wchar_t* value) {
    auto* check = dynamic_cast<wxCheckBox*>(m_checkBox);
    if (m_bCheckBox && check && AttachedWx())
        check->SetValue(COXStringHelper::ParseBOOL(value) != 0);
}

CString COXWndGroupBox::GetControlName() {
    return m_bCheckBox ? COXWndControl::GetControlName() : CString();
}

BOOL COXWndGroupBox::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifyClicked)
        FireWndEvent(L"BN_CLICKED");
    return TRUE;
}

}  // namespace CommonControl
