// SpiderRuleCfg::CWebBrowseCtrl: the embedded browser of the site dialogs, a wxWebView
// (WebKitGTK) in a panel. It tells its parent, as wx events carrying the address (GetString):
// EVT_BROWSE_NAVIGATED (queued) when a page posts a form, whose fields a script injected into
// every page reports (the post data made of them is kept); EVT_BROWSE_URLCHANGED when a
// navigation is committed or fails; EVT_BROWSE_DOCDONE when a document has loaded. Posts made
// by page scripts (XMLHttpRequest, fetch) are not seen: WebKitGTK gives no request bodies.
// It also hands the cookies of the addresses it visited over as Netscape cookie lines.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "OrvoPlatform/core/String.h"

class wxWebView;
class wxWebViewEvent;

namespace SpiderRuleCfg {

wxDECLARE_EVENT(EVT_BROWSE_NAVIGATED, wxCommandEvent);
wxDECLARE_EVENT(EVT_BROWSE_URLCHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_BROWSE_DOCDONE, wxCommandEvent);

class CWebBrowseCtrl : public wxPanel {
public:
    // Tagged with the resource id 4016.
    explicit CWebBrowseCtrl(wxWindow* parent);
    ~CWebBrowseCtrl() override;

    // False when no browser could be made (then nothing is shown or reported).
    bool HasBrowser() const { return m_web != nullptr; }
    wxWebView* GetWebView() const { return m_web; }

    // Keeps the address as current, forgets the captured post data and headers, and loads it.
    void NavigateTo(const CString& address);
    // The address last navigated to by the owner, or the target of the last form post.
    const CString& GetCurrentAddress() const { return m_currentAddress; }
    // "name=value" pairs of the last form post, percent-encoded in the page's character set.
    const CString& GetPostData() const { return m_postData; }
    // Request headers of the last post: WebKitGTK does not give them, so always empty.
    const CString& GetRequestHeaders() const { return m_requestHeaders; }

    // Runs a script of the program in the loaded page; its answer as text. False when it failed.
    bool RunPageScript(const CString& script, CString& answer);

    // Reads the cookies the browser keeps for every address visited so far and calls done with
    // their Netscape lines, later, on the GUI thread (with what came, should a read hang for
    // five seconds); never once the control is gone. A new call drops the one before.
    void CollectCookies(std::function<void(const CStringA& lines)> done);

private:
    struct CookieQuery;

    void OnNavigated(wxWebViewEvent& event);
    void OnLoaded(wxWebViewEvent& event);
    void OnError(wxWebViewEvent& event);
    void OnScriptMessage(wxWebViewEvent& event);
    void Report(const wxEventType& type, const wxString& address, bool queued);
    void NoteVisited(const wxString& address);

    wxWebView* m_web = nullptr;
    CString m_currentAddress;
    CString m_postData;
    CString m_requestHeaders;
    std::set<std::wstring> m_visited;
    std::shared_ptr<CookieQuery> m_query;
    wxTimer m_cookieGuard;
};

}  // namespace SpiderRuleCfg
