/*
 * Wraps a web view in a panel, turns its events into events for the parent window and gathers the
 * browser's cookies on request. Page addresses and captured form targets go into m_visited, and
 * CollectCookies later starts one asynchronous read for each of them. The reads share a
 * CookieQuery, which calls its done function once, either after the last answer or when the guard
 * timer fires. Clearing done is how a query is silenced, so each place that ends one does that
 * first.
 */
#include "OvSpiderMod/ui/rulecfg/WebBrowseCtrl.h"

#include <webkit2/webkit2.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/Descriptors.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

namespace SpiderRuleCfg {

wxDEFINE_EVENT(EVT_BROWSE_NAVIGATED, wxCommandEvent);
wxDEFINE_EVENT(EVT_BROWSE_URLCHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_BROWSE_DOCDONE, wxCommandEvent);

namespace {

constexpr int kBrowserId = 4016;
// WebKit answers cookie reads at once; this only keeps a stuck read from holding a dialog's end.
constexpr int kCookieGuardMs = 5000;
// The same name goes to the message handler and into the injected script; if they differed, no
// captured form would arrive.
constexpr const wchar_t* kCaptureHandler = L"orvoFormCapture";

bool IsWebAddress(const wxString& address) {
    return address.Lower().StartsWith("http://") || address.Lower().StartsWith("https://");
}

CString Utf8Text(const char* text) {
    return text ? CString::FromUtf8(text) : CString();
}

}  // namespace

// One cookie read over the visited addresses; shared with WebKit's callbacks, which may come
// after the control is gone (done is cleared then).
struct CWebBrowseCtrl::CookieQuery {
    // Runs when the last holder lets go, either the control or a callback still outstanding, so
    // the cancellable outlives every read that uses it.
    ~CookieQuery() {
        if (cancel)
            g_object_unref(cancel);
    }
    // Reads still to be answered. With three visited addresses it goes 3, 2, 1, 0, and done is
    // called at 0.
    int pending = 0;
    std::vector<BrowserCookie> cookies;
    std::function<void(const CStringA&)> done;
    GCancellable* cancel = g_cancellable_new();

    static void OnCookies(GObject* source, GAsyncResult* result, gpointer data) {
        // Takes over the heap-allocated shared pointer made for this one read, so the query stays
        // alive until the end of this function even if done destroys the control.
        std::unique_ptr<std::shared_ptr<CookieQuery>> holder(
            static_cast<std::shared_ptr<CookieQuery>*>(data));
        CookieQuery& query = **holder;
        GError* error = nullptr;
        // A failed or cancelled read gives an empty list and an error. It still counts as answered
        // below, otherwise one failure would keep the query from finishing.
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        for (GList* item = list; item; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            BrowserCookie copy;
            copy.domain = Utf8Text(soup_cookie_get_domain(cookie));
            copy.path = Utf8Text(soup_cookie_get_path(cookie));
            copy.name = Utf8Text(soup_cookie_get_name(cookie));
            copy.value = Utf8Text(soup_cookie_get_value(cookie));
            copy.secure = soup_cookie_get_secure(cookie);
            copy.httpOnly = soup_cookie_get_http_only(cookie);
            SoupDate* expires = soup_cookie_get_expires(cookie);
            // A session cookie has no expiry date and is stored with 0.
            copy.expires = expires ? static_cast<std::time_t>(soup_date_to_time_t(expires)) : 0;
            query.cookies.push_back(std::move(copy));
            // The list and its cookies belong to the caller, so each cookie is freed after its
            // texts are copied, and the list nodes after the loop.
            soup_cookie_free(cookie);
        }
        g_list_free(list);
        if (error)
            g_error_free(error);
        if (--query.pending == 0 && query.done) {
            // The function is moved out and the member cleared before the call, so it cannot run a
            // second time, and it may itself start a new CollectCookies.
            auto done = std::move(query.done);
            query.done = nullptr;
            done(NetscapeCookieLines(query.cookies));
        }
    }
};

CWebBrowseCtrl::CWebBrowseCtrl(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC), m_cookieGuard(this) {
    SpiderUi::SetResourceId(this, kBrowserId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // The timer is not stopped when a query finishes in time, so it may fire with nothing left
        // to do. Otherwise the cookies that have come so far are delivered, and later answers find
        // done empty.
        if (!m_query || !m_query->done)
            return;
        g_AppLogger.LogWarn(L"The embedded browser's cookies did not all come");
        auto done = std::move(m_query->done);
        m_query->done = nullptr;
        done(NetscapeCookieLines(m_query->cookies));
    });
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // The browser's helper processes must not hold the program's connections open.
    KeepDescriptorsFromChildren();
    m_web =
        wxWebView::New(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault);
    // Without a browser the panel stays empty, and the other methods test m_web before using it.
    if (!m_web)
        return;
    GetSizer()->Add(m_web, 1, wxEXPAND);
    m_web->AddScriptMessageHandler(ToWx(kCaptureHandler));
    // Injected at the start of each document, so the script is in place before the page's own
    // content can submit a form.
    m_web->AddUserScript(ToWx(FormCaptureScript(kCaptureHandler)), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    m_web->Bind(wxEVT_WEBVIEW_NAVIGATED, &CWebBrowseCtrl::OnNavigated, this);
    m_web->Bind(wxEVT_WEBVIEW_LOADED, &CWebBrowseCtrl::OnLoaded, this);
    m_web->Bind(wxEVT_WEBVIEW_ERROR, &CWebBrowseCtrl::OnError, this);
    m_web->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CWebBrowseCtrl::OnScriptMessage, this);
}

CWebBrowseCtrl::~CWebBrowseCtrl() {
    m_cookieGuard.Stop();
    if (m_query) {
        // Done may hold pointers to the owner, and WebKit can still call back after this
        // destructor, so it is cleared before the reads are cancelled.
        m_query->done = nullptr;
        g_cancellable_cancel(m_query->cancel);
    }
}

// The address is recorded even without a browser. It joins m_visited only when the navigation is
// committed, in OnNavigated.
void CWebBrowseCtrl::NavigateTo(const CString& address) {
    m_currentAddress = address;
    m_postData.Empty();
    m_requestHeaders.Empty();
    if (m_web)
        m_web->LoadURL(ToWx(address));
}

bool CWebBrowseCtrl::RunPageScript(const CString& script, CString& answer) {
    answer.Empty();
    if (!m_web)
        return false;
    wxLogNull quiet;  // a failure's text could hold the script, and with it a password
    wxString output;
    const bool ran = m_web->RunScript(ToWx(script), &output);
    // The answer is filled even when the script failed, so callers must go by the return value.
    answer = FromWx(output);
    return ran;
}

void CWebBrowseCtrl::CollectCookies(std::function<void(const CStringA& lines)> done) {
    // The earlier query is detached, not destroyed: its outstanding callbacks hold their own
    // references and release them when they arrive.
    if (m_query) {
        m_query->done = nullptr;
        g_cancellable_cancel(m_query->cancel);
        m_query.reset();
    }
    auto* native = m_web ? static_cast<WebKitWebView*>(m_web->GetNativeBackend()) : nullptr;
    WebKitCookieManager* manager =
        native ? webkit_web_context_get_cookie_manager(webkit_web_view_get_context(native)) : nullptr;
    if (!manager || m_visited.empty()) {
        // Delivered through the event queue, so done runs after this function has returned in this
        // case too, and is dropped if the control goes first.
        CallAfter([done = std::move(done)] { done(CStringA()); });
        return;
    }
    m_query = std::make_shared<CookieQuery>();
    m_query->done = std::move(done);
    // The full count is set before the first read starts, so no answer can bring it to 0 early.
    m_query->pending = static_cast<int>(m_visited.size());
    m_cookieGuard.StartOnce(kCookieGuardMs);
    for (const std::wstring& address : m_visited)
        webkit_cookie_manager_get_cookies(manager, CString(address.c_str()).ToUtf8().GetString(),
                                          m_query->cancel, &CookieQuery::OnCookies,
                                          new std::shared_ptr<CookieQuery>(m_query));
}

// Being a set, m_visited holds a repeated address once, which keeps it to one cookie read per
// distinct address.
void CWebBrowseCtrl::NoteVisited(const wxString& address) {
    if (IsWebAddress(address))
        m_visited.insert(FromWx(address).str());
}

void CWebBrowseCtrl::Report(const wxEventType& type, const wxString& address, bool queued) {
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    if (queued) {
        auto* event = new wxCommandEvent(type, GetId());
        event->SetString(address);
        event->SetEventObject(this);
        // wxQueueEvent takes ownership of the event and the parent sees it later. The direct path
        // below runs the parent's handler before Report returns.
        wxQueueEvent(parent->GetEventHandler(), event);
        return;
    }
    wxCommandEvent event(type, GetId());
    event.SetString(address);
    event.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(event);
}

void CWebBrowseCtrl::OnNavigated(wxWebViewEvent& event) {
    // Noted before the report, because the parent's handler may end the dialog at once and start
    // CollectCookies, which must already include this address.
    NoteVisited(event.GetURL());
    Report(EVT_BROWSE_URLCHANGED, event.GetURL(), false);
}

void CWebBrowseCtrl::OnError(wxWebViewEvent& event) {
    // The address that failed is reported but not noted, so an owner waiting for a certain address
    // still learns of it even if the page cannot be loaded.
    Report(EVT_BROWSE_URLCHANGED, event.GetURL(), false);
}

void CWebBrowseCtrl::OnLoaded(wxWebViewEvent& event) {
    NoteVisited(event.GetURL());
    Report(EVT_BROWSE_DOCDONE, event.GetURL(), false);
}

void CWebBrowseCtrl::OnScriptMessage(wxWebViewEvent& event) {
    CapturedForm form;
    // Messages that do not parse and forms sent with other methods leave the last captured post as
    // it was.
    if (!form.Parse(FromWx(event.GetString())) || !form.IsPost())
        return;
    // The data is stored before the event is queued, because the event carries only the address
    // and the parent fetches the rest through the getters.
    m_postData = form.PostData();
    m_requestHeaders.Empty();
    m_currentAddress = form.action;
    NoteVisited(ToWx(form.action));
    Report(EVT_BROWSE_NAVIGATED, ToWx(form.action), true);
}

}  // namespace SpiderRuleCfg
