// COXWndRadioButton (116): a wxRadioButton; "RadioValue" while selected; named by "ValueName".
#include <wx/radiobut.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Maps the on/off state of one radio button to and from the number read at creation. A click goes
// from the wx handler through OnControlNotify, which checks the command id before it fires
// BN_CLICKED. Reading and writing both go to the attached widget, so without one the value reads
// as empty and a write is ignored.
IMPLEMENT_DYNCREATE(COXWndRadioButton, CObject)

BOOL COXWndRadioButton::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                         COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // wxRB_GROUP starts a new group, and the radio buttons created after it without the flag join
    // it, so creation order decides the grouping.
    long style = IntProperty(L"Group") ? wxRB_GROUP : 0;
    if (IntProperty(L"LeftText"))
        style |= wxALIGN_RIGHT;
    auto* radio =
        new wxRadioButton(owner, controlId, ToWx(GetCaption()), RectPos(rect), RectSize(rect), style);
    TakeWindow(radio);
    m_nRadioValue = IntProperty(L"RadioValue");
    SetControlName(GetPropertyValue(L"ValueName"));
    ApplyFontDesc();
    radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr);
    });
    return TRUE;
}

CString COXWndRadioButton::GetControlValue() {
    auto* radio = dynamic_cast<wxRadioButton*>(AttachedWx());
    // Not selected gives an empty string, not "0", so a button whose number is 0 can still be told
    // apart.
    return radio && radio->GetValue() ? COXStringHelper::toString(m_nRadioValue) : CString();
}

void COXWndRadioButton::SetControlValue(const wchar_t* value) {
    auto* radio = dynamic_cast<wxRadioButton*>(AttachedWx());
    if (!radio)
        return;
    CString text = value ? value : L"";
    // The empty test comes first so that empty or null text deselects the button even when its
    // number is 0.
    radio->SetValue(!text.IsEmpty() && COXStringHelper::ParseINT(text) == m_nRadioValue);
}

BOOL COXWndRadioButton::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifyClicked)
        FireWndEvent(L"BN_CLICKED");
    return TRUE;
}

}  // namespace CommonControl
