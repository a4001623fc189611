// CommonControl::COXCommonContainer: the panel that hosts another act instance's window as its one
// component. Every private message (0x1400-0x23FF) and every command sent to its handle is sent on
// to each component window first, then handled as usual (answer 0).
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include <vector>

#include "OrvoPlatform/gui/Wnd.h"

namespace CommonControl {

class COXCommonContainer : public wxPanel, public CWnd {
public:
    COXCommonContainer(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Makes the window the one component, filling the panel.
    void SetComponent(HWND component);
    HWND GetComponent() const { return m_component; }

private:
    HWND m_component = nullptr;
};

}  // namespace CommonControl
