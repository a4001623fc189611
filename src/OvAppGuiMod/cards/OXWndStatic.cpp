// COXWndStatic (117): a label drawn by us (colours, gradient, alignment, transparency, an image),
// a wxHyperlinkCtrl for links; its text is its value only with "EnableValue".
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace CommonControl {

// Creates either a hyperlink or a self-painted label, depending on "LinkType". For a label,
// CreateControlWnd copies the builder's properties into the public fields of COXStaticLabel, and
// OnPaint later draws from those fields alone. Both branches attach the window before calling
// ApplyFontDesc, which works on the attached window. Later text changes go through
// SetControlValue, which also asks for a repaint.
IMPLEMENT_DYNCREATE(COXWndStatic, CObject)

namespace {

// Paints its background, image and text in one pass. The public fields are plain drawing
// parameters without setters, so whoever changes one after the label is on screen must also call
// Refresh.
class COXStaticLabel : public wxControl {
public:
    COXStaticLabel(wxWindow* parent, int id, const wxString& text, const wxPoint& pos, const wxSize& size)
        : wxControl(parent, id, pos, size, wxBORDER_NONE) {
        SetLabel(text);
        // With this style wx does not erase the background before a paint event, which avoids
        // flicker but obliges OnPaint to cover the whole client area.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &COXStaticLabel::OnPaint, this);
    }

    int align = 0;
    bool transparent = false;
    bool useBack = false;
    bool gradient = false;
    bool vertical = false;
    wxColour back = *wxWHITE;
    wxColour gradientTo = *wxWHITE;
    wxBitmap image;

    // A label is passed over by Tab and Shift+Tab, as a static text is.
    bool AcceptsFocus() const override { return false; }

protected:
    // Measures the text plus 4 pixels each way; the image is not counted.
    wxSize DoGetBestSize() const override { return GetTextExtent(GetLabel()) + wxSize(4, 4); }

private:
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        wxRect area = GetClientRect();
        // Transparency is imitated by filling with the parent's background colour, so a picture or
        // pattern the parent draws underneath does not show through.
        wxColour face = transparent || !useBack ? GetParent()->GetBackgroundColour() : back;
        if (useBack && gradient)
            dc.GradientFillLinear(area, back, gradientTo, vertical ? wxSOUTH : wxEAST);
        else {
            dc.SetBrush(wxBrush(face));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(area);
        }
        int textLeft = area.x;
        if (image.IsOk()) {
            // The image is centred vertically: 16 pixels high in an area of 20, it starts 2 pixels
            // down.
            dc.DrawBitmap(image, area.x, area.y + (area.height - image.GetHeight()) / 2, true);
            textLeft += image.GetWidth() + 2;
        }
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        // GetRight is the last pixel inside the area, hence the + 1. With an area 100 wide at x 0
        // and a 16 pixel image, the text starts at 18 and has 99 - 18 + 1 = 82 pixels.
        wxRect textArea(textLeft, area.y, area.GetRight() - textLeft + 1, area.height);
        // 1 centres the text, 2 puts it right, and other values fall back to left.
        int flags = wxALIGN_CENTRE_VERTICAL |
                    (align == 1 ? wxALIGN_CENTRE_HORIZONTAL : (align == 2 ? wxALIGN_RIGHT : wxALIGN_LEFT));
        dc.DrawLabel(GetLabel(), textArea, flags);
    }
};

}  // namespace

BOOL COXWndStatic::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                    COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // Read before the link branch returns, so that SetControlValue has the right flag for
    // hyperlinks too.
    m_bEnableValue = IntProperty(L"EnableValue") ? 1 : 0;
    CString link = GetPropertyValue(L"LinkStr");
    // The untranslated link is passed along with the lookup, and it stays in use when there is no
    // language package.
    if (IntProperty(L"LinkLangHash")) {
        if (ILanguagePackage* package = GetLanguagePackage())
            link = package->GetLanguageTextByHash(GetPropertyValue(L"LinkLangCode"), link,
                                                  GetPropertyValue(L"LinkLangSession"));
    }
    int linkType = IntProperty(L"LinkType");
    // Type 1 uses the link as it stands and type 2 puts "mailto:" in front; other values make a
    // label.
    if (linkType == 1 || linkType == 2) {
        CString url = linkType == 2 ? CString(L"mailto:") + link : link;
        auto* hyperlink = new wxHyperlinkCtrl(owner, controlId, ToWx(GetCaption()), ToWx(url), RectPos(rect),
                                              RectSize(rect), wxHL_DEFAULT_STYLE);
        TakeWindow(hyperlink);
        ApplyFontDesc();
        return TRUE;
    }
    auto* label = new COXStaticLabel(owner, controlId, ToWx(GetCaption()), RectPos(rect), RectSize(rect));
    TakeWindow(label);
    label->align = IntProperty(L"TextAlign");
    label->transparent = IntProperty(L"Transparent") != 0;
    COLORREF colour = 0;
    if (ColourProperty(L"UseTextColor", L"TextColor", colour))
        label->SetForegroundColour(MakeWxColour(colour));
    label->gradient = IntProperty(L"BackGradient") != 0;
    // Nonzero runs the gradient from top to bottom, zero from left to right.
    label->vertical = IntProperty(L"GradientFrom") != 0;
    // "BackGradient" takes effect just when this colour is in use, because OnPaint tests useBack
    // as well.
    if (ColourProperty(L"UseBkgndColor", L"BackColor", colour)) {
        label->useBack = true;
        label->back = MakeWxColour(colour);
        label->gradientTo = MakeWxColour(static_cast<COLORREF>(IntProperty(L"GradientColor")));
    }
    int width = IntProperty(L"IconWidth");
    int height = IntProperty(L"IconHeight");
    // A missing or negative icon size becomes 16, separately for width and height.
    label->image = LegendBitmap(IntProperty(L"Image"), 1, width > 0 ? width : 16, height > 0 ? height : 16);
    ApplyFontDesc();
    // Bold is derived from the current font, so it must follow ApplyFontDesc, which would
    // otherwise replace it.
    if (IntProperty(L"BoldShow"))
        label->SetFont(label->GetFont().Bold());
    return TRUE;
}

CString COXWndStatic::GetControlValue() {
    return GetWindowText();
}

void COXWndStatic::SetControlValue(const wchar_t* value) {
    // Without the flag a written value is dropped and the caption stays; with it, null clears the
    // text.
    if (!m_bEnableValue)
        return;
    SetWindowText(value ? value : L"");
    // The label draws its own text, so the new text needs a repaint to appear.
    if (wxWindow* window = AttachedWx())
        window->Refresh();
}

BOOL COXWndStatic::OnControlNotify(UINT commandId, int, void*, void*) {
    return AcceptsNotify(commandId) ? TRUE : FALSE;
}

// A readable "FontDesc" wins over the default font and is remembered as the control's own. An
// empty or unreadable one falls back to the default, and with neither the window keeps its font.
void COXWndStatic::ApplyFontDesc() {
    wxWindow* window = AttachedWx();
    if (!window)
        return;
    LOGFONT font{};
    CString desc = GetPropertyValue(L"FontDesc");
    if (!desc.IsEmpty() && COXStringHelper::ParseFont(desc, font)) {
        m_ownFont = font;
        m_bHasOwnFont = true;
        window->SetFont(MakeWxFont(font));
    } else if (m_pDefaultFont) {
        window->SetFont(MakeWxFont(*m_pDefaultFont));
    }
    window->Refresh();
}

}  // namespace CommonControl
