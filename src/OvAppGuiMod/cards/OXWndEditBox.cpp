// COXWndEditBox (112): a wxTextCtrl with our mask validator; EN_SETFOCUS, EN_CHANGE (left with a
// changed text) then EN_KILLFOCUS, EN_ENTER_KEY, EN_UPDATE.
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXMaskValidator.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Runs a text box whose input is filtered by a validator and a length limit, and reports its life
// as named events. CreateControlWnd builds the box from the properties and binds the wx events;
// these call OnControlNotify with a code, which checks the id and fires the event. The text at
// focus gain is remembered, so leaving the box can tell whether it changed.
IMPLEMENT_DYNCREATE(COXWndEditBox, CObject)

namespace {

const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvxwyzABCDEFGHIJKLMNOPQRSTUVXWYZ";

}  // namespace

BOOL COXWndEditBox::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                     COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    long style = wxBORDER_SUNKEN;
    int align = IntProperty(L"AlignText");
    // 1 centres, 2 aligns right, and another number aligns left.
    style |= align == 1 ? wxTE_CENTRE : (align == 2 ? wxTE_RIGHT : wxTE_LEFT);
    if (IntProperty(L"Password"))
        style |= wxTE_PASSWORD;
    if (IntProperty(L"ReadOnly"))
        style |= wxTE_READONLY;
    if (IntProperty(L"NoHideSelection"))
        style |= wxTE_NOHIDESEL;
    if (IntProperty(L"Multiline")) {
        style |= wxTE_MULTILINE;
        if (IntProperty(L"HorizontalScroll"))
            style |= wxHSCROLL;
    } else {
        // Without this style wx sends no wxEVT_TEXT_ENTER, and EN_ENTER_KEY would not fire.
        style |= wxTE_PROCESS_ENTER;
    }
    auto* edit = new wxTextCtrl(owner, controlId, wxString(), RectPos(rect), RectSize(rect), style);
    // Sets the control id and makes AttachedWx answer the box, which ApplyFontDesc and the
    // notifications below rely on.
    TakeWindow(edit);

    COXMaskValidator::Settings mask;
    mask.validChars = GetPropertyValue(L"ValidCharacter");
    mask.digitsOnly = IntProperty(L"Number") != 0;
    mask.upperCase = IntProperty(L"UpperCase") != 0;
    mask.lowerCase = IntProperty(L"LowerCase") != 0;
    // The mask needs "MaskTemplate" as well; "EnableMask" alone only sets the placeholder, which
    // is a blank when "MaskInputTemplate" is empty and its first character otherwise.
    if (IntProperty(L"EnableMask") || !mask.validChars.IsEmpty()) {
        CString placeholder = GetPropertyValue(L"MaskInputTemplate");
        mask.placeholder = placeholder.IsEmpty() ? L' ' : placeholder[0];
        CString maskTemplate = GetPropertyValue(L"MaskTemplate");
        if (!maskTemplate.IsEmpty()) {
            mask.mask = GetPropertyValue(L"Mask");
            mask.inputTemplate = GetPropertyValue(L"InputTemplate");
            mask.maskEnabled = true;
            // Puts the template into the box as its first text; ChangeValue sends no text event.
            edit->ChangeValue(ToWx(maskTemplate));
        }
        // Valid characters switch the mask off again.
        if (!mask.validChars.IsEmpty())
            mask.maskEnabled = false;
    }
    // Runs after the mask is settled, so the letters replace the characters of "ValidCharacter"
    // but do not switch a mask off.
    if (IntProperty(L"Alapha")) {
        mask.validChars = kLetters;
        mask.lettersOnly = true;
    }
    edit->SetValidator(COXMaskValidator(mask));
    // GTK limits a single-line box only (wx asserts on a multi-line one).
    m_limit.Attach(edit, IntProperty(L"LimitLength"));

    COLORREF colour = 0;
    if (ColourProperty(L"UseTextColor", L"TextColor", colour))
        edit->SetForegroundColour(MakeWxColour(colour));
    if (ColourProperty(L"UseBkgndColor", L"BkgndColor", colour))
        edit->SetBackgroundColour(MakeWxColour(colour));
    ApplyFontDesc();

    // Focus events must be skipped so that wx does its own focus work too. The handlers here
    // capture the control, so the window has to go before it, as Release and DestroyWindow
    // arrange.
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnControlNotify(GetControlID(), kNotifySetFocus, nullptr, nullptr);
    });
    edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnControlNotify(GetControlID(), kNotifyKillFocus, nullptr, nullptr);
    });
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent&) {
        // A text the limit refuses is not reported.
        if (!m_limit.Accept(edit))
            return;
        OnControlNotify(GetControlID(), kNotifyUpdate, nullptr, nullptr);
        OnControlNotify(GetControlID(), kNotifyChange, nullptr, nullptr);
    });
    edit->Bind(wxEVT_TEXT_PASTE, [this, edit](wxClipboardTextEvent& event) {
        // When the limit has done the paste itself, the event ends here; otherwise it is skipped
        // and the box pastes as usual.
        if (!m_limit.Paste(edit))
            event.Skip();
    });
    // A multi-line box takes Enter as a new line and sends no enter event.
    if (edit->HasFlag(wxTE_PROCESS_ENTER))
        edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& event) {
            event.Skip();
            OnControlNotify(GetControlID(), kNotifyEnterKey, nullptr, nullptr);
        });
    return TRUE;
}

CString COXWndEditBox::GetControlValue() {
    auto* edit = dynamic_cast<wxTextCtrl*>(AttachedWx());
    return edit ? FromWx(edit->GetValue()) : CString();
}

// Null counts as empty text. Goes through m_limit and not straight to the box, as the limit has to
// tell this text from typing.
void COXWndEditBox::SetControlValue(const wchar_t* value) {
    auto* edit = dynamic_cast<wxTextCtrl*>(AttachedWx());
    if (!edit)
        return;
    // A value stored longer than the limit is shown whole; typing still stops at the limit.
    m_limit.SetText(edit, ToWx(value ? value : L""));
}

BOOL COXWndEditBox::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    switch (code) {
        case kNotifySetFocus:
            // Taken before the event fires, so a value set by a handler already counts as a
            // change.
            m_strFocusText = GetControlValue();
            FireWndEvent(L"EN_SETFOCUS");
            return TRUE;
        case kNotifyKillFocus:
            // Compares end with start only: "12" left as "123" fires EN_CHANGE and then
            // EN_KILLFOCUS, while "12" typed to "123" and back fires EN_KILLFOCUS alone.
            if (GetControlValue() != m_strFocusText)
                FireWndEvent(L"EN_CHANGE");
            FireWndEvent(L"EN_KILLFOCUS");
            return TRUE;
        // Claimed without an event: a keystroke gives EN_UPDATE, and EN_CHANGE waits until the
        // focus leaves.
        case kNotifyChange:
            return TRUE;
        case kNotifyEnterKey:
            FireWndEvent(L"EN_ENTER_KEY");
            return TRUE;
        case kNotifyUpdate:
            FireWndEvent(L"EN_UPDATE");
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace CommonControl
