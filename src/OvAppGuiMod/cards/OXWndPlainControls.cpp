// The plain windows: slider (119), progress bar (120), animation (124), calendar (126) and the IP
// address field (127, four numeric wxTextCtrl fields). No value; their commands are claimed.
#include <wx/animate.h>
#include <wx/calctrl.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Builds five kinds of wx widget through one shared creation routine. CreateControlWnd drops an
// earlier window, keeps the builder, finds the wx parent and hands the control rectangle to the
// subclass's MakeWindow, which decides the widget, its style and its starting state. The result is
// then taken over with TakeWindow and given the default font. Notifications end here: a command is
// claimed or declined and no event is fired for it.
IMPLEMENT_DYNCREATE(COXWndSliderCtrl, CObject)
IMPLEMENT_DYNCREATE(COXWndProgressCtrl, CObject)
IMPLEMENT_DYNCREATE(COXWndAnimateCtrl, CObject)
IMPLEMENT_DYNCREATE(COXWndCalendarCtrl, CObject)
IMPLEMENT_DYNCREATE(COXWndIPAddrCtrl, CObject)

BOOL COXPlainWndControl::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                          COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    wxWindow* window = MakeWindow(owner, controlId, rect);
    // TakeWindow and SetFont below use the pointer without a further test, so a MakeWindow that
    // yields nothing has to stop here.
    if (!window)
        return FALSE;
    TakeWindow(window);
    // Without a default font the widget keeps the one wx gave it.
    if (m_pDefaultFont)
        window->SetFont(MakeWxFont(*m_pDefaultFont));
    return TRUE;
}

BOOL COXPlainWndControl::OnControlNotify(UINT commandId, int, void*, void*) {
    return AcceptsNotify(commandId) ? TRUE : FALSE;
}

wxWindow* COXWndSliderCtrl::MakeWindow(wxWindow* parent, int controlId, const CRect& rect) {
    return new wxSlider(parent, controlId, 0, 0, 100, RectPos(rect), RectSize(rect),
                        wxSL_HORIZONTAL | wxSL_BOTH);
}

wxWindow* COXWndProgressCtrl::MakeWindow(wxWindow* parent, int controlId, const CRect& rect) {
    return new wxGauge(parent, controlId, 100, RectPos(rect), RectSize(rect), wxGA_HORIZONTAL | wxGA_SMOOTH);
}

wxWindow* COXWndAnimateCtrl::MakeWindow(wxWindow* parent, int controlId, const CRect& rect) {
    // The control starts with no animation and stays blank until one is loaded into it.
    return new wxAnimationCtrl(parent, controlId, wxNullAnimation, RectPos(rect), RectSize(rect));
}

wxWindow* COXWndCalendarCtrl::MakeWindow(wxWindow* parent, int controlId, const CRect& rect) {
    auto* calendar =
        new wxCalendarCtrl(parent, controlId, wxDefaultDateTime, RectPos(rect), RectSize(rect),
                           static_cast<long>(wxCAL_SHOW_HOLIDAYS) | static_cast<long>(wxBORDER_SIMPLE));
    // A month needs its whole grid: a smaller rectangle grows to it.
    wxSize size = RectSize(rect);
    // IncTo raises width and height separately: if the best size is 180x140, a 300x50 rectangle
    // becomes 300x140.
    size.IncTo(calendar->GetBestSize());
    calendar->SetSize(size);
    return calendar;
}

wxWindow* COXWndIPAddrCtrl::MakeWindow(wxWindow* parent, int controlId, const CRect& rect) {
    // The panel carries the control id; the four fields inside it get automatic ids.
    auto* panel = new wxPanel(parent, controlId, RectPos(rect), RectSize(rect), wxBORDER_SIMPLE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (int part = 0; part < 4; ++part) {
        // The dot is placed before fields 1 to 3, which gives four fields and three dots.
        if (part)
            sizer->Add(new wxStaticText(panel, wxID_ANY, "."), 0, wxALIGN_CENTRE_VERTICAL);
        // The null pointer means no variable is bound, so the validator just restricts input. The
        // text control keeps its own clone, which is why a local object is enough.
        wxIntegerValidator<unsigned> digits(nullptr);
        digits.SetRange(0, 255);
        auto* field = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     static_cast<long>(wxBORDER_NONE) | wxTE_CENTRE, digits);
        field->SetMaxLength(3);
        sizer->Add(field, 1, wxEXPAND);
    }
    panel->SetSizer(sizer);
    // The panel already has its final size, so the fields are positioned now instead of waiting
    // for a size event.
    panel->Layout();
    return panel;
}

}  // namespace CommonControl
