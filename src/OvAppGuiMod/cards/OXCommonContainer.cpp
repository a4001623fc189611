// COXCommonContainer: one hosted window and the message relay.
#include "OvAppGuiMod/cards/OXCommonContainer.h"

#include <wx/sizer.h>

#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"

namespace CommonControl {

COXCommonContainer::COXCommonContainer(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

LRESULT COXCommonContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool relayed =
        (message >= kFirstPrivateMessage && message <= kLastPrivateMessage) || message == kCommandMessage;
    // The component is looked up each time: a destroyed window is no target.
    if (relayed && m_component && GetHandleWindow(m_component))
        SendMessage(m_component, message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void COXCommonContainer::SetComponent(HWND component) {
    wxWindow* window = GetHandleWindow(component);
    if (!window)
        return;
    m_component = component;
    if (window->GetParent() != this)
        window->Reparent(this);
    GetSizer()->Clear(false);
    GetSizer()->Add(window, 1, wxEXPAND);
    Layout();
}

}  // namespace CommonControl
