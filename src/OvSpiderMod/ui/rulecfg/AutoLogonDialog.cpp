/*
 * Drives one log-on through browser events and two one-shot timers. A finished log-on page starts
 * the fill timer, whose expiry runs the form script; once the form is submitted, the next finished
 * document closes the dialog. The flags m_filling, m_submitted and m_ending carry the state
 * between these callbacks. The ways to OK meet in EndWithOK, which hands over the cookies before
 * the modal loop ends.
 */
#include "OvSpiderMod/ui/rulecfg/AutoLogonDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseCtrl.h"
#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

namespace SpiderRuleCfg {

CAutoLogonDialog::CAutoLogonDialog(wxWindow* parent, const AutoLogonInputs& inputs, int fillDelayMs)
    : wxDialog(parent, wxID_ANY, L"自动登录框", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_inputs(inputs),
      m_fillDelayMs(fillDelayMs > 0 ? fillDelayMs : kFillDelayMs),
      m_closeTimer(this, kCloseTimer),
      m_fillTimer(this, kFillTimer) {
    m_browser = new CWebBrowseCtrl(this);
    SpiderUi::SetResourceId(m_browser, kBrowser);
    auto* close = new wxButton(this, wxID_OK, L"关闭");
    SpiderUi::SetResourceId(close, 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_browser, 1, wxEXPAND | wxALL, 6);
    sizer->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(sizer);
    SetSize(ConvertDialogToPixels(wxSize(346, 196)));
    SpiderUi::TranslateWindow(this, L"AUTOLOGONDLG");

    // Bound before NavigateTo, so that the first load's document event finds its handler.
    Bind(EVT_BROWSE_DOCDONE, &CAutoLogonDialog::OnDocumentDone, this);
    Bind(wxEVT_TIMER, &CAutoLogonDialog::OnTimer, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (event.GetId() == wxID_OK)
            EndWithOK();
        else
            event.Skip();
    });
    if (!m_inputs.address.IsEmpty())
        m_browser->NavigateTo(m_inputs.address);
    if (m_inputs.closeSeconds > 0)
        m_closeTimer.StartOnce(m_inputs.closeSeconds * 1000);
}

CAutoLogonDialog::~CAutoLogonDialog() {
    m_closeTimer.Stop();
    m_fillTimer.Stop();
}

void CAutoLogonDialog::OnDocumentDone(wxCommandEvent& event) {
    if (m_filling) {
        m_loadedWhileFilling = true;  // the script's wait let the answer page in
        return;
    }
    if (m_submitted) {
        EndWithOK();
        return;
    }
    // Another load of the log-on page restarts the one-shot timer, so the wait counts from the
    // last one. Without both field names nothing is filled, and the user can log on by hand.
    if (IsLogonPageAddress(FromWx(event.GetString()), m_inputs.address) && !m_inputs.userField.IsEmpty() &&
        !m_inputs.passwordField.IsEmpty())
        m_fillTimer.StartOnce(m_fillDelayMs);
}

void CAutoLogonDialog::OnTimer(wxTimerEvent& event) {
    if (event.GetId() == kCloseTimer) {
        m_closeTimer.Stop();
        EndWithOK();
    } else if (event.GetId() == kFillTimer) {
        m_fillTimer.Stop();
        FillLogonForm();
    }
}

// A document that finishes while the script runs is only noted in m_loadedWhileFilling, because
// m_submitted is not set yet. Without that note a fast answer page would be lost and the dialog
// would wait for another one. A result other than kFillSubmitted leaves m_submitted false, so a
// new load of the log-on page starts another try.
void CAutoLogonDialog::FillLogonForm() {
    CString answer;
    m_filling = true;
    m_loadedWhileFilling = false;
    m_browser->RunPageScript(FillFormScript(m_inputs.userField, m_inputs.passwordField, m_inputs.submitName,
                                            m_inputs.user, m_inputs.password),
                             answer);
    const FillResult result = ReadFillResult(answer);
    const CString error = FillErrorText(result);
    if (!error.IsEmpty())
        g_AppLogger.LogError(L"%s", error.GetString());
    m_filling = false;
    if (result == kFillSubmitted) {
        m_submitted = true;
        // Deferred, so that this method and the timer handler return before the dialog ends.
        if (m_loadedWhileFilling)
            CallAfter([this] { EndWithOK(); });
    }
}

void CAutoLogonDialog::EndWithOK() {
    // Timers, button and document can all ask for the end; only the first request collects the
    // cookies.
    if (m_ending)
        return;
    m_ending = true;
    m_closeTimer.Stop();
    m_fillTimer.Stop();
    m_browser->CollectCookies([this](const CStringA& lines) {
        if (!lines.IsEmpty() && !CHttpClient::AddSharedCookies(lines))
            g_AppLogger.LogWarn(L"自动登录框: some of the browser's cookies were not taken");
        // EndModal is valid only while the dialog runs through ShowModal.
        if (IsModal())
            EndModal(wxID_OK);
    });
}

}  // namespace SpiderRuleCfg
