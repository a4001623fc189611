// The font (128), colour (129), folder (130) and file (131) pickers over wx's picker controls.
#include <wx/clrpicker.h>
#include <wx/filepicker.h>
#include <wx/fontpicker.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace CommonControl {

namespace {

// The browse dialogs' titles in the user's language, as the grids' in-place editors have them.
CString FolderPrompt() {
    return GetLanguageText(L"IDD_TEXT_BROWSEFLOLDER", L"选择目录:", L"APPGUIDBLIST");
}

CString FilePrompt() {
    return GetLanguageText(L"IDD_TEXT_BROWSEFILE", L"选择文件:", L"APPGUIDBLIST");
}

}  // namespace

// The macros let MFC create these classes from their runtime class information, which requires a
// constructor without arguments.
IMPLEMENT_DYNCREATE(COXWndFontPicker, CObject)
IMPLEMENT_DYNCREATE(COXWndColorPicker, CObject)
IMPLEMENT_DYNCREATE(COXWndFolderPicker, CObject)
IMPLEMENT_DYNCREATE(COXWndFilePicker, CObject)

// ---- COXWndFontPicker: lists the fonts, "Arial" chosen; no value.

BOOL COXWndFontPicker::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                        COXObject* builderData) {
    // The old window goes first, so a repeated call can't leave two pickers on the card. The new
    // builder is kept even when there is no wx parent and the call returns FALSE.
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // The picker starts at 9 point Arial, and the style flag below makes its button show the
    // chosen font's name and size. ApplyFontDesc runs once the window is attached.
    wxFont arial(wxFontInfo(9).FaceName("Arial"));
    auto* picker = new wxFontPickerCtrl(owner, controlId, arial, RectPos(rect), RectSize(rect),
                                        wxFNTP_FONTDESC_AS_LABEL);
    TakeWindow(picker);
    ApplyFontDesc();
    return TRUE;
}

// Claims each command that AcceptsNotify lets through, whatever its code, but fires no card event.
BOOL COXWndFontPicker::OnControlNotify(UINT commandId, int, void*, void*) {
    return AcceptsNotify(commandId) ? TRUE : FALSE;
}

// ---- COXWndColorPicker: the colour as decimal 0x00BBGGRR; BN_CLICKED.

BOOL COXWndColorPicker::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                         COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // The low byte is red, so "255" gives pure red and "16711680" (0xFF0000) pure blue. Parsing as
    // 64 bits leaves room for the full unsigned range of a COLORREF before the cast.
    auto colour = static_cast<COLORREF>(COXStringHelper::ParseLONGLONG(GetPropertyValue(L"DefaultColor")));
    auto* picker =
        new wxColourPickerCtrl(owner, controlId, MakeWxColour(colour), RectPos(rect), RectSize(rect));
    TakeWindow(picker);
    // The tooltip depends on the legend: it is set only when LegendID is above zero and its bitmap
    // loads. The first test also spares the bitmap lookup when there is no legend.
    if (IntProperty(L"LegendID") > 0 && LegendBitmap(IntProperty(L"LegendID"), 0, 16, 16).IsOk())
        picker->SetToolTip(ToWx(GetPropertyValue(L"BtnToolTip")));
    ApplyFontDesc();
    // The handler goes through OnControlNotify instead of firing the event itself, so the
    // AcceptsNotify check applies here too.
    picker->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) {
        OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr);
    });
    return TRUE;
}

// The inverse of SetControlValue: red reads back as "255". Black gives "0", while an empty string
// means there is no picker.
CString COXWndColorPicker::GetControlValue() {
    auto* picker = dynamic_cast<wxColourPickerCtrl*>(AttachedWx());
    return picker ? COXStringHelper::toString(static_cast<DWORD>(FromWxColour(picker->GetColour())))
                  : CString();
}

void COXWndColorPicker::SetControlValue(const wchar_t* value) {
    if (auto* picker = dynamic_cast<wxColourPickerCtrl*>(AttachedWx()))
        picker->SetColour(MakeWxColour(static_cast<COLORREF>(COXStringHelper::ParseLONGLONG(value))));
}

// Unlike the font picker, this one refuses accepted commands whose code isn't a click, leaving
// them to the caller.
BOOL COXWndColorPicker::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId) || code != kNotifyClicked)
        return FALSE;
    FireWndEvent(L"BN_CLICKED");
    return TRUE;
}

// ---- COXWndFolderPicker: the folder as text; never claims a command.

BOOL COXWndFolderPicker::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                          COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // The path starts empty, and the text box lets the user type a folder as well as browse for
    // one.
    auto* picker = new wxDirPickerCtrl(owner, controlId, wxString(), ToWx(FolderPrompt()), RectPos(rect),
                                       RectSize(rect), wxDIRP_USE_TEXTCTRL);
    TakeWindow(picker);
    // The font is set directly on the picker, and only if a default font exists; otherwise wx's
    // own font stays.
    if (m_pDefaultFont)
        picker->SetFont(MakeWxFont(*m_pDefaultFont));
    return TRUE;
}

// The path is returned as the picker holds it, with no conversion to a relative path such as the
// file picker makes.
CString COXWndFolderPicker::GetControlValue() {
    auto* picker = dynamic_cast<wxDirPickerCtrl*>(AttachedWx());
    return picker ? FromWx(picker->GetPath()) : CString();
}

void COXWndFolderPicker::SetControlValue(const wchar_t* value) {
    // A null value is treated as empty text and clears the path.
    if (auto* picker = dynamic_cast<wxDirPickerCtrl*>(AttachedWx()))
        picker->SetPath(ToWx(value ? value : L""));
}

// ---- COXWndFilePicker: stored relative to the application folder; FP_ events.

BOOL COXWndFilePicker::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                        COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // A nonzero SaveOrOpen gives a save dialog that asks before overwriting; zero gives an open
    // dialog.
    long style =
        wxFLP_USE_TEXTCTRL | (IntProperty(L"SaveOrOpen") ? wxFLP_SAVE | wxFLP_OVERWRITE_PROMPT : wxFLP_OPEN);
    CString filter = GetPropertyValue(L"DefaultFileFilter");
    auto* picker =
        new wxFilePickerCtrl(owner, controlId, wxString(), ToWx(FilePrompt()),
                             filter.IsEmpty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(filter),
                             RectPos(rect), RectSize(rect), style);
    TakeWindow(picker);
    // Kept for SetControlValue, which uses it to decide whether to expand the path.
    // GetControlValue doesn't look at it.
    m_bRelativeMode = IntProperty(L"RELATIVEMODE");
    wxTextCtrl* text = picker->GetTextCtrl();
    // With PickerOnly the text box is read-only to the user, so a new path has to come from the
    // dialog or from SetControlValue.
    if (text && IntProperty(L"PickerOnly"))
        text->SetEditable(false);
    // One variable serves both lookups. It is used only right after ColourProperty returns true,
    // so a colour left from the first call can't reach the background.
    COLORREF colour = 0;
    if (text && ColourProperty(L"UseTextColor", L"TextColor", colour))
        text->SetForegroundColour(MakeWxColour(colour));
    if (text && ColourProperty(L"UseBkgndColor", L"BkgndColor", colour))
        text->SetBackgroundColour(MakeWxColour(colour));
    if (m_pDefaultFont)
        picker->SetFont(MakeWxFont(*m_pDefaultFont));
    picker->Bind(wxEVT_FILEPICKER_CHANGED, [this](wxFileDirPickerEvent&) {
        OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr);
    });
    if (text) {
        // Focus is watched on the text box, since that is where the user types. Skip() passes the
        // event on to wx's own focus handling, which the text box needs to work normally.
        text->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            event.Skip();
            OnControlNotify(GetControlID(), kNotifySetFocus, nullptr, nullptr);
        });
        text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            event.Skip();
            OnControlNotify(GetControlID(), kNotifyKillFocus, nullptr, nullptr);
        });
    }
    return TRUE;
}

// An empty path is returned as it is, so "no file" never goes through the relative path
// conversion.
CString COXWndFilePicker::GetControlValue() {
    auto* picker = dynamic_cast<wxFilePickerCtrl*>(AttachedWx());
    CString path = picker ? FromWx(picker->GetPath()) : CString();
    return path.IsEmpty() ? path : COXAppUtility::GetRelativeFilePath(path);
}

void COXWndFilePicker::SetControlValue(const wchar_t* value) {
    auto* picker = dynamic_cast<wxFilePickerCtrl*>(AttachedWx());
    if (!picker)
        return;
    CString path = value ? value : L"";
    // Stored paths are relative, so they are made absolute for the picker unless RELATIVEMODE asks
    // to show them as given. Empty text skips this and clears the picker.
    if (!path.IsEmpty() && !m_bRelativeMode)
        path = COXAppUtility::GetAbsoluteFilePath(path);
    picker->SetPath(ToWx(path));
}

// m_strFocusValue holds the last value reported or seen on focus, so leaving the box can tell
// whether something is still unreported. Entering with "a.txt" and leaving with "b.txt" fires
// FP_CHANGE, then FP_KILLFOCUS. If a click notice already reported "b.txt", leaving fires only
// FP_KILLFOCUS.
BOOL COXWndFilePicker::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    switch (code) {
        case kNotifyClicked:
            // Stored before the event fires: if the event's handler sets another path, that
            // difference is reported when focus leaves.
            m_strFocusValue = GetControlValue();
            FireWndEvent(L"FP_CHANGE");
            return TRUE;
        case kNotifySetFocus:
            m_strFocusValue = GetControlValue();
            FireWndEvent(L"FP_SETFOCUS");
            return TRUE;
        case kNotifyKillFocus:
            // The change is announced before the loss of focus, so a card handling FP_KILLFOCUS
            // has already been told of the new value.
            if (GetControlValue() != m_strFocusValue)
                FireWndEvent(L"FP_CHANGE");
            FireWndEvent(L"FP_KILLFOCUS");
            return TRUE;
        case kNotifyEnterKey:
            // Moving the stored value here keeps an entry confirmed with Enter from being reported
            // again as FP_CHANGE on leaving.
            m_strFocusValue = GetControlValue();
            FireWndEvent(L"FP_ENTER_KEY");
            return TRUE;
        case kNotifyUpdate:
            m_strFocusValue = GetControlValue();
            FireWndEvent(L"FP_UPDATE");
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace CommonControl
