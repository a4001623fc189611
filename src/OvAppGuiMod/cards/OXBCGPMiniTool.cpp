// COXBCGPMiniTool: the mini tool bar's strip.
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"

#include <gtk/gtk.h>

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"

namespace AutoCardDialog {

COXBCGPMiniTool::COXBCGPMiniTool(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_model(this) {
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_caption = new wxStaticText(this, wxID_ANY, wxString());
    m_sizer->Add(m_caption, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 4);
    SetSizer(m_sizer);
    m_model.SetOwnerHandle(GetSafeHwnd());
}

COXBCGPMiniTool::~COXBCGPMiniTool() {
    m_model.SetOwnerHandle(nullptr);
}

LRESULT COXBCGPMiniTool::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool relayed =
        (message >= kFirstPrivateMessage && message <= kLastPrivateMessage) || message == kCommandMessage;
    if (relayed) {
        for (IOXWndControl* element : m_model.GetElements()) {
            wxWindow* window = CommonControl::WxWindowOf(element->GetAttachWnd());
            if (HWND handle = window ? GetWindowHandle(window) : nullptr)
                SendMessage(handle, message, wParam, lParam);
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void COXBCGPMiniTool::ClearBar() {
    // The elements' windows go with their controls; separators are ours.
    for (wxSizerItem* item : m_sizer->GetChildren()) {
        if (auto* line = dynamic_cast<wxStaticLine*>(item->GetWindow())) {
            m_sizer->Detach(line);
            line->Destroy();
            ClearBar();
            return;
        }
    }
}

void COXBCGPMiniTool::AddSeparator() {
    m_sizer->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                 wxEXPAND | wxLEFT | wxRIGHT, 3);
}

void COXBCGPMiniTool::AddElement(IOXWndControl* element) {
    wxWindow* window = CommonControl::WxWindowOf(element->GetAttachWnd());
    if (!window)
        return;
    window->SetMinSize(wxSize(element->GetWidth(), -1));
    m_sizer->Add(window, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 2);
}

void COXBCGPMiniTool::ApplyLook(const COXMiniToolLook& look) {
    m_caption->SetLabel(ToWx(look.caption));
    m_caption->Show(!look.caption.IsEmpty());
    if (look.useCaptionColor)
        m_caption->SetForegroundColour(CommonControl::MakeWxColour(look.captionColor));
    wxFont font = m_caption->GetFont();
    font.SetWeight(look.captionBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    m_caption->SetFont(font);
    if (look.useBkgndColor)
        SetBackgroundColour(CommonControl::MakeWxColour(look.bkgndColor));
    // The alignments are the sizer's: caption and buttons from the left.
    wxSizerItem* item = m_sizer->GetItem(m_caption);
    if (item)
        item->SetFlag(wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT);
}

void COXBCGPMiniTool::Relayout() {
    Layout();
    if (GetParent())
        GetParent()->Layout();
    AllocateChildrenNow();
    Refresh();
}

void COXBCGPMiniTool::AllocateChildrenNow() {
    // GTK hands a child's new size up to the window and allocates on the way down; once a menu of
    // the menu bar has been open, a page above the strip can keep an old pending mark that stops
    // the way up, and the caption kept the width of the one before. The strip gives its children
    // the places its sizer chose itself, at its own allocation.
    auto* strip = static_cast<GtkWidget*>(GetHandle());
    if (!strip || !gtk_widget_get_visible(strip) || !gtk_widget_get_realized(strip))
        return;
    GtkAllocation at;
    gtk_widget_get_allocation(strip, &at);
    if (at.width <= 1 || at.height <= 1)
        return;
    gtk_widget_queue_resize(strip);
    GtkRequisition minimum, natural;
    gtk_widget_get_preferred_size(strip, &minimum, &natural);
    gtk_widget_size_allocate(strip, &at);
}

}  // namespace AutoCardDialog
