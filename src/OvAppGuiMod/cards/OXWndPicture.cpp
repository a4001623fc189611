// COXWndPicture (118): frames, lines and filled rectangles drawn by us, legend images and image
// files in a wxStaticBitmap, plain text otherwise.
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Shows a static picture whose Type property decides which wx window stands behind it.
// CreateControlWnd builds a self-painted shape for types 0 to 3, a legend bitmap for 4, an image
// file view for 5 and 6, and caption text for the rest. Only the file view can change its content
// later, through SetControlValue. Both routes to a file go through LoadImageFile, which yields an
// empty bitmap when nothing can be loaded.
IMPLEMENT_DYNCREATE(COXWndPicture, CObject)

namespace {

// Types 0 to 3: a frame, an etched line or a filled rectangle.
class COXPictureShape : public wxWindow {
public:
    COXPictureShape(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, int type, int colour)
        : wxWindow(parent, id, pos, size, wxBORDER_NONE), m_type(type), m_colour(colour) {
        // With this style wx doesn't erase the background before painting, which avoids flicker
        // but obliges OnPaint to cover the whole area itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &COXPictureShape::OnPaint, this);
    }
    // A drawn shape is passed over by Tab and Shift+Tab.
    bool AcceptsFocus() const override { return false; }

private:
    // Any number other than 1 or 2 is black, including 3, which OnPaint treats separately for
    // frames.
    wxColour Colour() const {
        switch (m_colour) {
            case 1:
                return *wxLIGHT_GREY;
            case 2:
                return *wxWHITE;
            default:
                return *wxBLACK;
        }
    }
    void OnPaint(wxPaintEvent&) {
        // A paint handler must create a wxPaintDC even if it draws little; on Windows the area
        // would otherwise stay invalid and be painted again and again.
        wxPaintDC dc(this);
        wxRect area = GetClientRect();
        // Filling with the parent's colour first makes the inside of a frame and the space around
        // a line look transparent.
        dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(area);
        // Only colours 0 to 3 draw an outline. Colour 3 is light grey here, although Colour()
        // would give black for it.
        if (m_type == 0 && m_colour >= 0 && m_colour <= 3) {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetPen(wxPen(m_colour == 3 ? *wxLIGHT_GREY : Colour()));
            dc.DrawRectangle(area);
        } else if (m_type == 1) {
            dc.SetPen(*wxGREY_PEN);
            // The line runs through the middle: in an area 20 high starting at 0 it lies at y =
            // 10.
            dc.DrawLine(area.x, area.y + area.height / 2, area.GetRight(), area.y + area.height / 2);
        } else if (m_type == 2) {
            dc.SetPen(*wxGREY_PEN);
            dc.DrawLine(area.x + area.width / 2, area.y, area.x + area.width / 2, area.GetBottom());
        } else {
            // Type 3, and a frame of another colour: a filled rectangle.
            dc.SetBrush(wxBrush(m_type == 0 ? *wxBLACK : Colour()));
            // The pen is still the transparent one set above, so the filled rectangle gets no
            // border.
            dc.DrawRectangle(area);
        }
    }

    int m_type;
    int m_colour;
};

// An empty path, a missing file and an unreadable image all give wxNullBitmap. Checking that the
// file exists first keeps wx from logging an error for a missing one. Formats other than BMP need
// their wxImage handlers registered beforehand.
wxBitmap LoadImageFile(const CString& path) {
    if (path.IsEmpty())
        return wxNullBitmap;
    wxImage image;
    CString absolute = COXAppUtility::GetAbsoluteFilePath(path);
    if (!wxFileExists(ToWx(absolute)) || !image.LoadFile(ToWx(absolute)))
        return wxNullBitmap;
    return wxBitmap(image);
}

}  // namespace

BOOL COXWndPicture::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                     COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    int type = IntProperty(L"Type");
    // SetControlValue relies on this flag, so it is recalculated at each creation.
    m_bPictureView = type == 5 || type == 6 ? 1 : 0;
    wxWindow* window = nullptr;
    if (type >= 0 && type <= 3) {
        window =
            new COXPictureShape(owner, controlId, RectPos(rect), RectSize(rect), type, IntProperty(L"Color"));
    } else if (type == 4) {
        int legend = IntProperty(L"Image");
        window = new wxStaticBitmap(owner, controlId, LegendBitmap(legend, 0, 32, 32), RectPos(rect),
                                    RectSize(rect));
    } else if (m_bPictureView) {
        auto* view = new wxStaticBitmap(owner, controlId, LoadImageFile(GetPropertyValue(L"ImagePath")),
                                        RectPos(rect), RectSize(rect));
        // Stretch wins when both are set: it fills the control and may distort the image, while
        // AutoFit alone keeps the proportions. With neither, the image isn't scaled.
        if (IntProperty(L"AutoFit") || IntProperty(L"Stretch"))
            view->SetScaleMode(IntProperty(L"Stretch") ? wxStaticBitmap::Scale_Fill
                                                       : wxStaticBitmap::Scale_AspectFit);
        COLORREF colour = 0;
        if (ColourProperty(L"USEBKGNDCOLOR", L"BackgroundColor", colour))
            view->SetBackgroundColour(MakeWxColour(colour));
        window = view;
    } else {
        // Negative types and those above 6 end up here.
        window = new wxStaticText(owner, controlId, ToWx(GetCaption()), RectPos(rect), RectSize(rect));
    }
    TakeWindow(window);
    ApplyFontDesc();
    return TRUE;
}

void COXWndPicture::SetControlValue(const wchar_t* value) {
    auto* view = dynamic_cast<wxStaticBitmap*>(AttachedWx());
    // The cast alone isn't enough, because type 4 is a wxStaticBitmap too; the flag keeps its
    // legend image from being replaced.
    if (!m_bPictureView || !view)
        return;
    // Empty text clears the picture.
    view->SetBitmap(LoadImageFile(value ? value : L""));
}

BOOL COXWndPicture::OnControlNotify(UINT commandId, int, void*, void*) {
    // Accepted commands are claimed without firing an event.
    return AcceptsNotify(commandId) ? TRUE : FALSE;
}

}  // namespace CommonControl
