// The log list window: XLogListCtrl::COXLogListContainer, a panel with an optional tool bar strip
// ("PAM_MINITOOLBARID" above 0) over COXLogListCtrl, an empty report-style list. The container
// passes messages 5120-9215 and commands to the list; the list makes its handler once on 5131 and
// answers the act message (5132) and the dealer query (5142) through it. The tool bar strip is the
// module's mini tool bar, whose events go to the list's handler.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

#include <memory>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/lists/OXLogListHandler.h"

namespace AutoCardDialog {
class COXBCGPMiniTool;
}

namespace XLogListCtrl {

class COXLogListCtrl : public wxListView, public CWnd {
public:
    COXLogListCtrl(wxWindow* parent, int id, const CString& paramsXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COXLogListHandler* GetHandler() const { return m_handler.get(); }

private:
    CString m_paramsXml;
    std::unique_ptr<COXLogListHandler> m_handler;
};

class COXLogListContainer : public wxPanel, public CWnd {
public:
    // Null when the parameter text does not load as a context.
    static COXLogListContainer* Create(wxWindow* parent, int id, const CString& paramsXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COXLogListCtrl* GetListCtrl() const { return m_list; }
    AutoCardDialog::COXBCGPMiniTool* GetMiniToolBar() const { return m_toolBar; }

private:
    COXLogListContainer(wxWindow* parent, int id);
    COXLogListCtrl* m_list = nullptr;
    AutoCardDialog::COXBCGPMiniTool* m_toolBar = nullptr;
};

}  // namespace XLogListCtrl
