// COXWndButton (110): a wxButton, legend images as its bitmaps; BN_CLICKED.
#include <wx/button.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Shows a push button whose look comes from the control's properties and turns its clicks into the
// BN_CLICKED event. CreateControlWnd builds the button and, when the appearance asks for images,
// LoadButtonImages fills its bitmaps; SetCheck later swaps the main one. Both look the main image
// up as an icon first and as a plain bitmap second.
IMPLEMENT_DYNCREATE(COXWndButton, CObject)

BOOL COXWndButton::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                    COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    m_bMiniTool = IntProperty(L"MiniToolButton") != 0 ? 1 : 0;
    long style = 0;
    // Border 0 flat, 3 none: a flat look; 1 and 2 keep the tool kit's face.
    int border = IntProperty(L"Border");
    // The text is checked as well as the number, so that 0 counts when it is really given: "0"
    // makes the button flat, while an empty property keeps the normal face.
    if (border == 0 && !GetPropertyValue(L"Border").IsEmpty())
        style |= wxBORDER_NONE;
    if (border == 3)
        style |= wxBORDER_NONE;
    auto* button = new wxButton(owner, controlId, ToWx(GetCaption()), RectPos(rect), RectSize(rect), style);
    TakeWindow(button);
    int appearance = IntProperty(L"Appearance");
    // Appearance 1 shows images without a label, 0 a label without images, and other values both.
    if (appearance == 1) {
        button->SetLabel(wxString());
        LoadButtonImages();
    } else if (appearance != 0) {
        LoadButtonImages();
    }
    COLORREF colour = 0;
    if (ColourProperty(L"UseForeColor", L"ForeColor", colour))
        button->SetForegroundColour(MakeWxColour(colour));
    if (ColourProperty(L"UseBackColor", L"BackColor", colour))
        button->SetBackgroundColour(MakeWxColour(colour));
    if (IntProperty(L"SizeToContent"))
        button->SetSize(button->GetBestSize());
    button->SetToolTip(ToWx(GetPropertyValue(L"ToolTip")));
    if (IntProperty(L"Cursor") == 1)
        button->SetCursor(wxCursor(wxCURSOR_HAND));
    ApplyFontDesc();
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnControlNotify(GetControlID(), kNotifyClicked, nullptr, nullptr);
    });
    return TRUE;
}

BOOL COXWndButton::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId) || code != kNotifyClicked)
        return FALSE;
    FireWndEvent(L"BN_CLICKED");
    return TRUE;
}

// The state is kept even when there is no window, and no event is raised. A set button without a
// checked image shows the normal one; with neither image the bitmap stays as it was.
void COXWndButton::SetCheck(int check) {
    m_nCheck = check;
    auto* button = dynamic_cast<wxButton*>(AttachedWx());
    if (!button)
        return;
    // The checked image shows while the button is set.
    wxBitmap checked = GetLegendIcon(IntProperty(L"CheckedImage"));
    if (!checked.IsOk())
        checked = GetLegendBitmap(IntProperty(L"CheckedImage"));
    wxBitmap normal = GetLegendIcon(IntProperty(L"NormalImage"));
    if (!normal.IsOk())
        normal = GetLegendBitmap(IntProperty(L"NormalImage"));
    if (check && checked.IsOk())
        button->SetBitmap(checked);
    else if (normal.IsOk())
        button->SetBitmap(normal);
}

BOOL COXWndButton::LoadButtonImages() {
    auto* button = dynamic_cast<wxButton*>(AttachedWx());
    int normalId = IntProperty(L"NormalImage");
    wxBitmap normal = GetLegendIcon(normalId);
    bool icons = normal.IsOk();
    if (!icons)
        normal = GetLegendBitmap(normalId);
    if (!button || !normal.IsOk())
        return FALSE;
    // The normal image decides the kind for the rest: when NormalImage was found as an icon,
    // FocusImage and DisabledImage are looked up as icons too, with no second try as bitmaps.
    auto image = [&](const wchar_t* key) {
        return icons ? GetLegendIcon(IntProperty(key)) : GetLegendBitmap(IntProperty(key));
    };
    button->SetBitmap(normal);
    if (wxBitmap focus = image(L"FocusImage"); focus.IsOk())
        button->SetBitmapCurrent(focus);
    if (wxBitmap disabled = image(L"DisabledImage"); disabled.IsOk())
        button->SetBitmapDisabled(disabled);
    switch (IntProperty(L"ImagePosition")) {
        case 0:
            button->SetBitmapPosition(wxLEFT);
            break;
        case 1:
            button->SetBitmapPosition(wxRIGHT);
            break;
        case 2:
            button->SetBitmapPosition(wxTOP);
            break;
        default:
            break;
    }
    return TRUE;
}

// A width or height that is not positive falls back to 16 by itself: IconWidth 32 with IconHeight
// 0 asks for 32 by 16.
wxBitmap COXWndButton::GetLegendIcon(int legendId) {
    int width = IntProperty(L"IconWidth");
    int height = IntProperty(L"IconHeight");
    return LegendBitmap(legendId, 1, width > 0 ? width : 16, height > 0 ? height : 16);
}

wxBitmap COXWndButton::GetLegendBitmap(int legendId) {
    return LegendBitmap(legendId, 2, 0, 0);
}

}  // namespace CommonControl
