// COXChildFrame and COXChildView: an act-instance window inside the main frame. The child frame
// (one MDI tab) keeps the id of the act instance it hosts; its view is a panel that holds the
// act-instance window (a CFrameWnd made in place) at its client size, forwards the private
// messages 0x1400-0x23FF and WM_COMMAND to it, and sends a delayed initialisation (0x140B) once,
// when its tab is first activated (SendRelayInitInst). A module's window opened through
// OpenHosted is hosted the same way but stays owned by wx (a child of the view), kept by handle.
//
// Thread safety: GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include <wx/aui/tabmdi.h>
#include <wx/panel.h>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/gui/Wnd.h"

class ISysActInst;

class COXChildView : public wxPanel, public CView {
public:
    explicit COXChildView(wxWindow* parent);
    ~COXChildView() override;

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Takes the act-instance window (owned from now on) and sizes it to the view.
    void SetCellWindow(CFrameWnd* cell);
    CFrameWnd* GetCellWindow() const { return m_cell.get(); }
    // Hosts a window made as a child of this view (wx owns it): sized to the view and handed the
    // forwarded messages while its handle lives.
    void SetHostedWindow(HWND window);
    HWND GetHostedWindow() const { return m_hosted; }
    // Keeps the context for the first activation (delayed 1, initialised 0).
    void DelayInit(const CString& contextXml, ISysActInst* actInst);
    // Sends 0x140B with the kept context once: only while delayed and not initialised.
    void SendRelayInitInst();
    ISysActInst* GetCellActInst() const { return m_actInst; }
    int IsInitialised() const { return m_initialised; }

private:
    void OnSize(wxSizeEvent& event);

    CString m_initContext;
    std::unique_ptr<CFrameWnd> m_cell;
    HWND m_hosted = nullptr;
    int m_delayed = 0;
    int m_initialised = 1;
    ISysActInst* m_actInst = nullptr;
};

class COXChildFrame : public wxAuiMDIChildFrame {
public:
    COXChildFrame(wxAuiMDIParentFrame* parent, const CString& title, int actInsId);
    ~COXChildFrame() override;

    int GetActInsId() const { return m_actInsId; }
    COXChildView* GetView() const { return m_view; }
    // A tab that cannot be closed ("PAM_NOCLOSE"): its close is vetoed.
    void SetNoClose(bool noClose) { m_noClose = noClose; }
    bool IsNoClose() const { return m_noClose; }

    // The page key of a hosted page: what tells apart the pages one act instance opens.
    const CString& GetPageKey() const { return m_pageKey; }

    // The tab of the act instance (id above 0) among the parent's tabs, or null; with a page key,
    // only the tab of that key.
    static COXChildFrame* FindOfActInst(wxAuiMDIParentFrame* parent, int actInsId,
                                        const CString* pageKey = nullptr);
    // IGuiHost::OpenChildFrame over the parent frame: a new tab whose view hosts what make makes
    // in it, or the open tab of the act instance and page key activated. The hosted window's
    // handle, or null.
    static HWND OpenHosted(wxAuiMDIParentFrame* parent, const CString& title, int actInsId,
                           const CString& pageKey, const std::function<HWND(HWND host)>& make);

private:
    int m_actInsId;
    CString m_pageKey;
    bool m_noClose = false;
    COXChildView* m_view = nullptr;
};
