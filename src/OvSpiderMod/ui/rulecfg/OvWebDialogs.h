// SpiderRuleCfg::COvWebDialogs: the site dialogs behind the GUI host's web questions, registered
// as "GUID_OVWEBDIALOGS" while the module is loaded under the wx host (the host calls it on the
// GUI thread). Each question runs its dialog modally over the top window; a dialog still open
// when the crawler is stopping (run status 1) is closed as cancelled, so the worker that asked
// is let go. GUI thread only.
#pragma once

#include "OrvoAppLib/IOXWebDialogs.h"
#include "OrvoPlatform/core/Object.h"

class IOXWinApp;

namespace SpiderRuleCfg {

class COvWebDialogs : public CObject, public IOXWebDialogs {
public:
    // The browse dialog on the address; 1 when the user ended it with OK (the cookies then reach
    // the HTTP client).
    int ConfirmManualLogon(const wchar_t* address) override;
    // The check-code dialog: the picture file, or the picture at the address downloaded; 1 with
    // the typed code after OK.
    int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile, const wchar_t* requestHeaders,
                     const wchar_t* postData, CString& code) override;
    // The same for a log-on of the site: the picture downloaded as the site reads its pages.
    int AskSiteCheckCode(IOXSpiderSite* site, const wchar_t* imageAddress, const wchar_t* requestHeaders,
                         CString& code) override;
    // "ExecuteHtml": the browse dialog closing on the first address holding the text (1 x 1, at
    // most 8 seconds) or, with no text, by the user; 1 with the last address after OK.
    int RunBrowserDialog(const wchar_t* address, const wchar_t* closeText, CString& result) override;
    // "AutoLogonWebSite": the auto log-on dialog (form is the submit element's name or id);
    // 1 when it ended with OK.
    int RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField, const wchar_t* passwordField,
                           const wchar_t* form, const wchar_t* user, const wchar_t* password,
                           int seconds) override;

    // Tests: the wait of the auto log-on's fill timer and of the check-code dialog's timer
    // (0: the dialogs' own).
    void SetTimesForTests(int fillDelayMs, int checkCodeTimeoutMs);

private:
    int m_fillDelayMs = 0;
    int m_checkCodeTimeoutMs = 0;
};

// Registers the web dialogs when a wx application runs (the module's entry); 1 when registered.
int RegisterWebDialogs(IOXWinApp* app);
// Removes them again (before the module unloads).
void UnregisterWebDialogs(IOXWinApp* app);
// The registered object (null when not registered).
COvWebDialogs* GetWebDialogs();

}  // namespace SpiderRuleCfg
