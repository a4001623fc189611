// SpiderRuleCfg::CAutoLogonDialog ("自动登录框"): opens a log-on page in the embedded browser,
// waits 20 seconds (timer 102) once the page itself has loaded, fills the user name and the
// password in by a script of the program and clicks the submit element; the next loaded
// document ends it with OK. Timer 101 (the close seconds) and the close button end it with OK
// as well. On every OK end the browser's cookies go to the HTTP client's shared store, so the
// crawler goes on logged on. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include "OrvoPlatform/core/String.h"

namespace SpiderRuleCfg {

class CWebBrowseCtrl;

struct AutoLogonInputs {
    CString address;        // the log-on page
    CString userField;      // the name of the user-name input
    CString passwordField;  // the name of the password input
    CString submitName;     // the name or id of the element clicked
    CString user;
    CString password;
    int closeSeconds = 0;  // above 0: timer 101
};

class CAutoLogonDialog : public wxDialog {
public:
    enum { kBrowser = 4033, kCloseTimer = 101, kFillTimer = 102, kFillDelayMs = 20000 };

    // Starts loading the log-on page when its address is not empty. fillDelayMs is the wait of
    // timer 102 (tests shorten it).
    CAutoLogonDialog(wxWindow* parent, const AutoLogonInputs& inputs, int fillDelayMs = kFillDelayMs);
    ~CAutoLogonDialog() override;

    // Fills and submits the loaded page's form; logs a failure and leaves the dialog open.
    void FillLogonForm();
    bool IsSubmitted() const { return m_submitted; }
    bool IsFillTimerRunning() const { return m_fillTimer.IsRunning(); }
    CWebBrowseCtrl* GetBrowser() const { return m_browser; }

private:
    void OnDocumentDone(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void EndWithOK();

    AutoLogonInputs m_inputs;
    int m_fillDelayMs;
    bool m_submitted = false;
    bool m_filling = false;  // the fill script runs (its wait handles the browser's events)
    bool m_loadedWhileFilling = false;
    bool m_ending = false;
    CWebBrowseCtrl* m_browser = nullptr;
    wxTimer m_closeTimer;
    wxTimer m_fillTimer;
};

}  // namespace SpiderRuleCfg
