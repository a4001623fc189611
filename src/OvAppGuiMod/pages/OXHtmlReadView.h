// The HTML read view's windows. COXHtmlReadViewContainer is a panel with the mini tool bar
// ("PAM_MINITOOLBARID" above 0) over COXHtmlReadView, which shows the filled read model in a
// wxWebView (WebKitGTK) with JavaScript off, lets the browser load only what its handler asked
// for (links followed inside the page are vetoed), and makes its handler once on message 5131.
// The browser's own context menu is off; copy, select all and find go through wxWebView.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include <memory>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/OXHtmlReadViewHandler.h"

class wxWebView;
class wxWebViewEvent;

namespace AutoCardDialog {
class COXBCGPMiniTool;
}

namespace HtmlReadView {

class COXHtmlReadViewContainer;

class COXHtmlReadView : public wxPanel, public CWnd, public IHtmlReadSurface {
public:
    COXHtmlReadView(COXHtmlReadViewContainer* container, int id);
    ~COXHtmlReadView() override;
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COXHtmlReadViewHandler* GetHandler() const { return m_handler.get(); }
    wxWebView* GetWebView() const { return m_web; }
    int Navigate2ReadModel(const CString& url);
    // Requested pages loaded completely since the view was made.
    int GetLoadedCount() const { return m_loaded; }

    void ShowPage(const CString& html, const CString& baseUrl) override;
    void LoadURL(const CString& url) override;
    void SelectAllText() override;
    void CopySelectedText() override;
    void FindContentText() override;
    void SetCaption(const CString& text) override;
    void UpdateToolContext(COXObject* values) override;
    bool InvokeToolElementAct(const CString& name, ISysActInst* actInst, const CString& contextXml) override;

    static CString BuildCurrentContextCallBack(COXObject* values, int actInstId, uintptr_t cookie);
    static int CalculateChildAnayFun(CString& name, CString& text, uintptr_t cookie);

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnLoaded(wxWebViewEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void ShowContextMenu(const wxPoint& point);

    COXHtmlReadViewContainer* m_container;
    wxWebView* m_web = nullptr;
    std::unique_ptr<COXHtmlReadViewHandler> m_handler;
    int m_loaded = 0;
};

class COXHtmlReadViewContainer : public wxPanel, public CWnd {
public:
    // Null when the context text does not load.
    static COXHtmlReadViewContainer* Create(wxWindow* parent, int id, const CString& contextXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int SetReadRecordCaption(const CString& text);
    AutoCardDialog::COXBCGPMiniTool* GetEditMiniTool() const { return m_miniTool; }
    COXHtmlReadView* GetView() const { return m_view; }

private:
    COXHtmlReadViewContainer(wxWindow* parent, int id);
    AutoCardDialog::COXBCGPMiniTool* m_miniTool = nullptr;
    COXHtmlReadView* m_view = nullptr;
};

}  // namespace HtmlReadView
