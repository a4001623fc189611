// The HTML read view's container and view over wxWebView.
#include <webkit2/webkit2.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/webview.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Descriptors.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/HtmlPageCharset.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvAppGuiMod/pages/WxViewContainer.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"

namespace HtmlReadView {

namespace {

// Shows HTML for reading in a wxWebView whose page scripts are switched off. Create checks the
// context, builds the mini tool and the view, and then sends the create message that gives the
// view its handler. From then on the container relays messages to the view, and the handler
// decides on commands, navigation and the popup menu. Captions and tool updates go back from the
// view through the container to the mini tool.
constexpr UINT kCreateHandlerMessage = 0x140B;

// A new browser with scripts off before its first load; the browser's menu is ours.
wxWebView* MakeBrowser(wxWindow* parent, bool scripts) {
    // The browser's helper processes must not hold the program's connections open.
    KeepDescriptorsFromChildren();
    wxWebView* web = wxWebView::New(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxWebViewBackendDefault);
    // Callers have to cope with null, which comes back when no browser backend is available.
    if (!web)
        return nullptr;
    if (!scripts) {
        if (auto* native = static_cast<WebKitWebView*>(web->GetNativeBackend()))
            webkit_settings_set_enable_javascript(webkit_web_view_get_settings(native), FALSE);
    }
    web->EnableContextMenu(false);
    return web;
}

}  // namespace

// The container is kept as a plain pointer and used without a null test for captions and the mini
// tool, so it must outlive the view; as the parent window it does.
COXHtmlReadView::COXHtmlReadView(COXHtmlReadViewContainer* container, int id)
    : wxPanel(container, id), m_container(container) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
    m_web = MakeBrowser(this, false);
    if (m_web) {
        GetSizer()->Add(m_web, 1, wxEXPAND);
        m_web->Bind(wxEVT_WEBVIEW_NAVIGATING, &COXHtmlReadView::OnNavigating, this);
        m_web->Bind(wxEVT_WEBVIEW_LOADED, &COXHtmlReadView::OnLoaded, this);
        m_web->Bind(wxEVT_RIGHT_UP, &COXHtmlReadView::OnRightUp, this);
    }
    // Mouse events do not travel up to the parent window, so the browser and the panel are bound
    // separately. The browser fills the panel, so positions from either one suit ShowContextMenu.
    Bind(wxEVT_RIGHT_UP, &COXHtmlReadView::OnRightUp, this);
}

COXHtmlReadView::~COXHtmlReadView() = default;

// Tries the create message first, then the handler's routed messages, then commands; what is left
// goes to the base class. An exception is logged and answered with 0, so it does not leave through
// the message call.
LRESULT COXHtmlReadView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == kCreateHandlerMessage) {
            // Only the first create message makes a handler. It is stored before
            // CreateHtmlReadHandler runs, so calls back into the view during it already find it.
            if (!m_handler) {
                const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
                m_handler = std::make_unique<COXHtmlReadViewHandler>();
                m_handler->CreateHtmlReadHandler(this, GetSafeHwnd(), CString(text ? text : L""));
            }
            return 0;
        }
        if (ViewContainer::RouteToHandler(m_handler.get(), GetSafeHwnd(), message, lParam))
            return 0;
        if (message == kCommandMessage && m_handler &&
            m_handler->HandleCommandEvent(static_cast<int>(wParam & 0xFFFF)))
            return 1;
    } catch (...) {
        g_AppLogger.LogError(L"Html read view message %u failed:%s", message,
                             CurrentExceptionText().GetString());
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Gives 0 while there is no handler, that is, before the create message.
int COXHtmlReadView::Navigate2ReadModel(const CString& url) {
    return m_handler ? m_handler->Navigate2ReadModel(url) : 0;
}

// The charset is set first and the page is then fitted to the view. LoadURL hands the address
// straight to the browser and applies neither step.
void COXHtmlReadView::ShowPage(const CString& html, const CString& baseUrl) {
    if (m_web)
        m_web->SetPage(ToWx(FitPageToView(SetPageCharsetUtf8(html))), ToWx(baseUrl));
}

void COXHtmlReadView::LoadURL(const CString& url) {
    if (m_web)
        m_web->LoadURL(ToWx(url));
}

void COXHtmlReadView::SelectAllText() {
    if (m_web)
        m_web->SelectAll();
}

void COXHtmlReadView::CopySelectedText() {
    // Without a selection CanCopy is false, and the clipboard keeps what it had.
    if (m_web && m_web->CanCopy())
        m_web->Copy();
}

void COXHtmlReadView::FindContentText() {
    if (!m_web)
        return;
    // The browser has no find dialog of its own: the text is asked for, then found.
    wxString text =
        wxGetTextFromUser(ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_FINDWHAT", L"查找内容:")),
                          ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_FIND", L"查找")), wxString(), this);
    // Cancelling the prompt gives an empty string, and nothing is searched.
    if (!text.empty())
        m_web->Find(text);
}

void COXHtmlReadView::SetCaption(const CString& text) {
    m_container->SetReadRecordCaption(text);
}

// The container may have no mini tool, in which case this does nothing and InvokeToolElementAct
// answers false.
void COXHtmlReadView::UpdateToolContext(COXObject* values) {
    if (AutoCardDialog::COXBCGPMiniTool* tool = m_container->GetEditMiniTool())
        tool->UpdateContextData(values);
}

bool COXHtmlReadView::InvokeToolElementAct(const CString& name, ISysActInst* actInst,
                                           const CString& contextXml) {
    AutoCardDialog::COXBCGPMiniTool* tool = m_container->GetEditMiniTool();
    return tool && tool->InvokeMiniToolElementAct(name, actInst, contextXml);
}

// The handler can refuse each navigation. If it throws, the navigation is vetoed too; without a
// handler it goes ahead.
void COXHtmlReadView::OnNavigating(wxWebViewEvent& event) {
    try {
        if (m_handler && !m_handler->AllowNavigation(FromWx(event.GetURL())))
            event.Veto();
    } catch (...) {
        event.Veto();
    }
}

void COXHtmlReadView::OnLoaded(wxWebViewEvent& event) {
    (void)event;
    // Only loads that the handler accepts as its document are counted, so m_loaded can be lower
    // than the number of load events.
    if (m_handler && m_handler->OnDocumentLoaded())
        ++m_loaded;
}

void COXHtmlReadView::OnRightUp(wxMouseEvent& event) {
    ShowContextMenu(event.GetPosition());
}

// Needs a handler, the application and a menu id above 0; otherwise a right click shows nothing.
void COXHtmlReadView::ShowContextMenu(const wxPoint& point) {
    IOXWinApp* app = GetAppInterface();
    if (!m_handler || !app || m_handler->GetPopupMenuID() <= 0)
        return;
    MENUCONTEXT& menu = m_handler->GetMenuContext();
    // The menu gets a pointer to the handler's read record and not a copy, set again each time it
    // opens. The point is then turned from panel to screen coordinates.
    menu.pEvalValues = &m_handler->GetReadRecord();
    wxPoint screen = ClientToScreen(point);
    app->ShowXPopupMenu(m_handler->GetPopupMenuID(), menu, CPoint(screen.x, screen.y), GetSafeHwnd());
}

// Forwards to the shared handler code, with the cookie passed through unchanged, as
// CalculateChildAnayFun does for macros.
CString COXHtmlReadView::BuildCurrentContextCallBack(COXObject* values, int actInstId, uintptr_t cookie) {
    return COXHandlerBase::BuildContextCallback(values, actInstId, cookie);
}

int COXHtmlReadView::CalculateChildAnayFun(CString& name, CString& text, uintptr_t cookie) {
    return COXHandlerBase::MacroCallback(name, text, cookie);
}

COXHtmlReadViewContainer::COXHtmlReadViewContainer(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

COXHtmlReadViewContainer* COXHtmlReadViewContainer::Create(wxWindow* parent, int id,
                                                           const CString& contextXml) {
    // The XML is tested before any window is made, so a null result leaves nothing behind. The
    // parsed context is also used for the mini tool.
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(contextXml))
        return nullptr;
    auto* container = new COXHtmlReadViewContainer(parent, id);
    container->m_miniTool = ViewContainer::AddMiniTool(container, *context, contextXml);
    container->m_view = new COXHtmlReadView(container, GetGlobalResourceID());
    container->GetSizer()->Add(container->m_view, 1, wxEXPAND);
    SendMessage(container->m_view->GetSafeHwnd(), kCreateHandlerMessage, 0,
                reinterpret_cast<LPARAM>(contextXml.GetString()));
    // This has to follow the create message, because the handler does not exist before it. A page
    // without a mini tool skips the link.
    if (container->m_miniTool && container->m_view->GetHandler())
        container->m_miniTool->SetOXEventHandler(container->m_view->GetHandler());
    container->Layout();
    return container;
}

// Answers 1 whether or not there is a mini tool to show the text.
int COXHtmlReadViewContainer::SetReadRecordCaption(const CString& text) {
    ViewContainer::SetMiniToolCaption(m_miniTool, text);
    return 1;
}

// A relayed message is answered with 1 whatever the view returned, so callers cannot read the
// view's result here.
LRESULT COXHtmlReadViewContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (ViewContainer::RelayToView(m_view, message, wParam, lParam))
        return 1;
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace HtmlReadView
