/*
 * Puts web questions to the user in modal dialogs and turns the outcome into 1 or 0, with a text
 * for some of them. Each question passes through Guarded, which refuses it during a shutdown and
 * turns an exception into 0. Inside, null strings become empty ones, and RunWatched shows the
 * dialog under a timer that cancels it if a shutdown begins later. One static object answers all
 * questions, and GetWebDialogs hands it out only while it is registered.
 */
#include "OvSpiderMod/ui/rulecfg/OvWebDialogs.h"

#include <exception>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/ui/rulecfg/AutoLogonDialog.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseDialog.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteLogonDlg.h"

namespace SpiderRuleCfg {

namespace {

constexpr int kRunStopping = 1;
// The watch polls, so a dialog can stay open for about this long after the stop begins.
constexpr int kStopWatchMs = 200;

COvWebDialogs g_dialogs;
bool g_registered = false;

bool CrawlerStopping() {
    ISpiderClient* spider = GetSpiderClient();
    // Without a spider client nothing counts as stopping, so the dialogs can still be shown.
    return spider && spider->GetSpiderRunStatus() == kRunStopping;
}

// Closes the dialog as cancelled once the crawler is stopping or the application exits.
class CStopWatch : public wxTimer {
public:
    explicit CStopWatch(wxDialog* dialog) : m_dialog(dialog) { Start(kStopWatchMs); }
    void Notify() override {
        // The timer starts before ShowModal, and EndModal is valid only while the dialog is modal;
        // a tick outside that time does nothing and the next one checks again.
        if (m_dialog->IsModal() && (CrawlerStopping() || GuiWaitCancelled(nullptr))) {
            // Stopped first, so that no further tick tries to end the same dialog again.
            Stop();
            g_AppLogger.LogInfo(L"The dialog \"%s\" is closed as cancelled: the crawler stops",
                                FromWx(m_dialog->GetTitle()).GetString());
            m_dialog->EndModal(wxID_CANCEL);
        }
    }

private:
    // Not owned; the dialog has to outlive the watch.
    wxDialog* m_dialog;
};

wxWindow* TopWindow() {
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Runs the dialog modally under the stop watch; its answer.
int RunWatched(wxDialog& dialog) {
    // Local to this call while the dialog belongs to the caller, so the timer is destroyed, and
    // thereby stopped, before the dialog is.
    CStopWatch watch(&dialog);
    return dialog.ShowModal();
}

// The question's answer; 0 without a dialog while the crawler stops or the application exits,
// or when the dialog threw.
template <class Run>
int Guarded(const wchar_t* what, Run run) {
    // Checked before the dialog is built; otherwise it would appear and stay until the watch's
    // first tick.
    if (CrawlerStopping() || GuiWaitCancelled(nullptr))
        return 0;
    try {
        return run();
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Web dialogs: %s failed: %S", what, error.what());
    } catch (...) {
        g_AppLogger.LogError(L"Web dialogs: %s failed", what);
    }
    return 0;
}

}  // namespace

int COvWebDialogs::ConfirmManualLogon(const wchar_t* address) {
    return Guarded(L"ConfirmManualLogon", [&] {
        BrowseOptions options;
        options.address = address ? address : L"";
        CWebBrowseDialog dialog(TopWindow(), options);
        return RunWatched(dialog) == wxID_OK ? 1 : 0;
    });
}

// The code is written only after OK, so on 0 the caller's string is unchanged.
int COvWebDialogs::AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile,
                                const wchar_t* requestHeaders, const wchar_t* postData, CString& code) {
    return Guarded(L"AskCheckCode", [&] {
        CheckCodeInputs inputs;
        inputs.imageAddress = imageAddress ? imageAddress : L"";
        inputs.imagePath = imageFile ? imageFile : L"";
        inputs.requestHeaders = requestHeaders ? requestHeaders : L"";
        inputs.postData = postData ? postData : L"";
        CWebSiteLogonDlg dialog(TopWindow(), inputs, m_checkCodeTimeoutMs);
        if (RunWatched(dialog) != wxID_OK)
            return 0;
        code = dialog.GetCheckCode();
        return 1;
    });
}

// Differs from AskCheckCode in passing the site and leaving the picture path and post data at
// their defaults.
int COvWebDialogs::AskSiteCheckCode(IOXSpiderSite* site, const wchar_t* imageAddress,
                                    const wchar_t* requestHeaders, CString& code) {
    return Guarded(L"AskSiteCheckCode", [&] {
        CheckCodeInputs inputs;
        inputs.imageAddress = imageAddress ? imageAddress : L"";
        inputs.requestHeaders = requestHeaders ? requestHeaders : L"";
        inputs.site = site;
        CWebSiteLogonDlg dialog(TopWindow(), inputs, m_checkCodeTimeoutMs);
        if (RunWatched(dialog) != wxID_OK)
            return 0;
        code = dialog.GetCheckCode();
        return 1;
    });
}

int COvWebDialogs::RunBrowserDialog(const wchar_t* address, const wchar_t* closeText, CString& result) {
    return Guarded(L"RunBrowserDialog", [&] {
        CWebBrowseDialog dialog(
            TopWindow(), BrowseOptions::ForExecuteHtml(address ? address : L"", closeText ? closeText : L""));
        if (RunWatched(dialog) != wxID_OK)
            return 0;
        // Read while the dialog object still exists, and only after OK; any other end leaves
        // result untouched.
        result = dialog.GetLastAddress();
        return 1;
    });
}

int COvWebDialogs::RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField,
                                      const wchar_t* passwordField, const wchar_t* form, const wchar_t* user,
                                      const wchar_t* password, int seconds) {
    return Guarded(L"RunAutoLogonDialog", [&] {
        AutoLogonInputs inputs;
        inputs.address = address ? address : L"";
        inputs.userField = userField ? userField : L"";
        inputs.passwordField = passwordField ? passwordField : L"";
        inputs.submitName = form ? form : L"";
        inputs.user = user ? user : L"";
        inputs.password = password ? password : L"";
        inputs.closeSeconds = seconds;
        CAutoLogonDialog dialog(TopWindow(), inputs, m_fillDelayMs);
        return RunWatched(dialog) == wxID_OK ? 1 : 0;
    });
}

void COvWebDialogs::SetTimesForTests(int fillDelayMs, int checkCodeTimeoutMs) {
    m_fillDelayMs = fillDelayMs;
    m_checkCodeTimeoutMs = checkCodeTimeoutMs;
}

int RegisterWebDialogs(IOXWinApp* app) {
    // The dialogs need a running wx application, so without one nothing is registered and the flag
    // stays false.
    if (!app || !wxTheApp)
        return 0;
    app->RegisterInterface(L"GUID_OVWEBDIALOGS", &g_dialogs);
    g_registered = true;
    return 1;
}

void UnregisterWebDialogs(IOXWinApp* app) {
    if (!g_registered)
        return;
    // Cleared even when app is null, so GetWebDialogs returns null from here on.
    g_registered = false;
    // The entry is removed only if it still points to this object; one registered by somebody else
    // in the meantime is kept.
    if (app && app->QueryInterface(L"GUID_OVWEBDIALOGS") == &g_dialogs)
        app->RegisterInterface(L"GUID_OVWEBDIALOGS", nullptr);
}

COvWebDialogs* GetWebDialogs() {
    return g_registered ? &g_dialogs : nullptr;
}

}  // namespace SpiderRuleCfg
