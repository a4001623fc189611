// COXWndCheckBox (111): a three-state wxCheckBox; "0", "1" or "2"; BN_CLICKED.
#include <wx/checkbox.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Keeps a check box whose state travels as the text of a number, and raises BN_CLICKED both for
// the user's clicks and for values set by code.
IMPLEMENT_DYNCREATE(COXWndCheckBox, CObject)

BOOL COXWndCheckBox::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                      COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // Without wxCHK_ALLOW_3RD_STATE_FOR_USER a click moves between unchecked and checked; the
    // third state comes from SetControlValue.
    long style = wxCHK_3STATE;
    if (IntProperty(L"LeftText"))
        style |= wxALIGN_RIGHT;
    if (IntProperty(L"Style") == 1)
        style |= wxBORDER_NONE;
    auto* box = new wxCheckBox(owner, controlId, ToWx(GetCaption()), RectPos(rect), RectSize(rect), style);
    TakeWindow(box);
    ApplyFontDesc();
    box->Bind(wxEVT_CHECKBOX,
              [this](wxCommandEvent&) { OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr); });
    return TRUE;
}

// The wx state numbers are the control's own values, so the enum goes out as it is: unchecked 0,
// checked 1, undetermined 2.
CString COXWndCheckBox::GetControlValue() {
    auto* box = dynamic_cast<wxCheckBox*>(AttachedWx());
    if (!box)
        return L"0";
    return COXStringHelper::toString(static_cast<int>(box->Get3StateValue()));
}

// Other non-zero numbers count as checked, so "5" is read back as "1". Set3StateValue sends no
// wxEVT_CHECKBOX, which is why the event is raised by hand below.
void COXWndCheckBox::SetControlValue(const wchar_t* value) {
    int state = COXStringHelper::ParseINT(value);
    if (auto* box = dynamic_cast<wxCheckBox*>(AttachedWx()))
        box->Set3StateValue(state == 2 ? wxCHK_UNDETERMINED : (state ? wxCHK_CHECKED : wxCHK_UNCHECKED));
    // Raised also when the state did not change.
    FireWndEvent(L"BN_CLICKED");
}

BOOL COXWndCheckBox::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifyClicked)
        FireWndEvent(L"BN_CLICKED");
    return TRUE;
}

}  // namespace CommonControl
