// SpiderRuleCfg::CWebBrowseDialog ("内嵌网页浏览器"): the embedded browser with an address box,
// used to log on by hand, to capture the address and post data of a form the user submits, and
// to run a page until an address is reached ("ExecuteHtml"). It ends with OK by its button, by
// a completed address holding the close text (when closing on the address) or by timer 101;
// before it ends with OK the cookies of the addresses it visited are added to the HTTP client's
// shared store, so a log-on made here carries over to the crawler. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

class wxButton;
class wxTextCtrl;

namespace SpiderRuleCfg {

class CWebBrowseCtrl;

class CWebBrowseDialog : public wxDialog {
public:
    enum { kAddress = 1559, kBrowse = 1054, kBrowser = 4016, kHelp = 4015, kCloseTimer = 101 };

    // The options are read when the dialog is made: the start address, the close text and
    // rule, the size, the seconds of timer 101.
    CWebBrowseDialog(wxWindow* parent, const BrowseOptions& options);
    ~CWebBrowseDialog() override;

    // After OK: the target of the last form post when one was captured, else the address box.
    const CString& GetAddress() const { return m_address; }
    // After OK: the post data of the last form post (empty without one).
    const CString& GetPostData() const { return m_postData; }
    // The address of the last completed or failed navigation.
    const CString& GetLastAddress() const { return m_lastAddress; }
    CWebBrowseCtrl* GetBrowser() const { return m_browser; }
    // Whether an OK end is waiting for the browser's cookies.
    bool IsEnding() const { return m_ending; }

private:
    void OnBrowse();
    void OnButton(wxCommandEvent& event);
    void OnPostCaptured(wxCommandEvent& event);
    void OnURLChanged(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    // Hands the cookies over, then ends with OK.
    void EndWithOK();

    BrowseOptions m_options;
    CString m_address;
    CString m_postData;
    CString m_postTarget;
    CString m_lastAddress;
    bool m_ending = false;
    wxTextCtrl* m_addressBox = nullptr;
    wxButton* m_ok = nullptr;
    CWebBrowseCtrl* m_browser = nullptr;
    wxTimer m_closeTimer;
};

}  // namespace SpiderRuleCfg
