/*
 * Lets the user browse to a page and, on OK, hands back an address, captured form data and the
 * browser's cookies. The browser control reports to this dialog: a captured post sets
 * m_postTarget, and each address change is tested against the closing condition in the options.
 * The OK button, such an address and the close timer all lead to EndWithOK. That starts an
 * asynchronous cookie read, and the modal loop ends only when the cookies have been passed to the
 * shared HTTP client.
 */
#include "OvSpiderMod/ui/rulecfg/WebBrowseDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseCtrl.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"WEBBROWSEDLG";

using SpiderUi::Tagged;

}  // namespace

CWebBrowseDialog::CWebBrowseDialog(wxWindow* parent, const BrowseOptions& options)
    : wxDialog(parent, wxID_ANY, L"内嵌网页浏览器", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_options(options),
      m_address(options.address),
      m_closeTimer(this, kCloseTimer) {
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(Tagged(new wxStaticText(this, wxID_ANY, L"网页地址:"), kHelp), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_addressBox = Tagged(new wxTextCtrl(this, wxID_ANY, ToWx(options.address), wxDefaultPosition,
                                         wxDefaultSize, wxTE_PROCESS_ENTER),
                          kAddress);
    bar->Add(m_addressBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bar->Add(Tagged(new wxButton(this, wxID_ANY, L"浏览"), kBrowse), 0, wxRIGHT, 4);
    m_ok = new wxButton(this, wxID_OK, L"确定");
    SpiderUi::SetResourceId(m_ok, 1);
    bar->Add(m_ok, 0, wxRIGHT, 4);
    auto* cancel = new wxButton(this, wxID_CANCEL, L"取消");
    SpiderUi::SetResourceId(cancel, 2);
    bar->Add(cancel);
    // The dialog must be the direct parent, since the control sends its events to its parent's
    // handler.
    m_browser = new CWebBrowseCtrl(this);
    auto* note = new wxStaticText(this, wxID_ANY,
                                  ToWx(WebDialogText(kWord, L"CAPTUREMEMO",
                                                     L"确定时取回最后一次提交的网页表单的地址和数据;"
                                                     L"网页脚本自行发出的请求无法取回。")));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND | wxALL, 6);
    sizer->Add(m_browser, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(note, 0, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    SetSize(ConvertDialogToPixels(wxSize(404, 271)));
    SpiderUi::TranslateWindow(this, kWord);
    // The requested size replaces the default one only if both measures are positive.
    if (options.width > 0 && options.height > 0)
        SetSize(options.width, options.height);

    Bind(wxEVT_BUTTON, &CWebBrowseDialog::OnButton, this);
    m_addressBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnBrowse(); });
    Bind(EVT_BROWSE_NAVIGATED, &CWebBrowseDialog::OnPostCaptured, this);
    Bind(EVT_BROWSE_URLCHANGED, &CWebBrowseDialog::OnURLChanged, this);
    Bind(wxEVT_TIMER, &CWebBrowseDialog::OnTimer, this);
    // The first page is loaded after all bindings are in place, so none of its events is missed.
    OnBrowse();
    // Zero or a negative value means no automatic close; 30 gives a single shot after 30000 ms.
    if (options.closeSeconds > 0)
        m_closeTimer.StartOnce(options.closeSeconds * 1000);
}

CWebBrowseDialog::~CWebBrowseDialog() {
    m_closeTimer.Stop();
}

void CWebBrowseDialog::OnBrowse() {
    const CString address = FromWx(m_addressBox->GetValue());
    // Once the dialog is ending, no new page is loaded under the running cookie read.
    if (address.IsEmpty() || m_ending)
        return;
    // A new address typed by the user outdates the earlier form target, which EndWithOK would
    // otherwise prefer.
    m_postTarget.Empty();
    m_browser->NavigateTo(address);
}

void CWebBrowseDialog::OnButton(wxCommandEvent& event) {
    if (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject())) == kBrowse)
        OnBrowse();
    else if (event.GetId() == wxID_OK)
        EndWithOK();
    else
        event.Skip();
}

// The event is queued, so the values read here are those of the latest post the control has
// captured.
void CWebBrowseDialog::OnPostCaptured(wxCommandEvent&) {
    m_postTarget = m_browser->GetCurrentAddress();
    m_postData = m_browser->GetPostData();
}

void CWebBrowseDialog::OnURLChanged(wxCommandEvent& event) {
    m_lastAddress = FromWx(event.GetString());
    if (m_options.ClosesAt(m_lastAddress))
        EndWithOK();
}

void CWebBrowseDialog::OnTimer(wxTimerEvent& event) {
    if (event.GetId() == kCloseTimer) {
        m_closeTimer.Stop();
        EndWithOK();
    }
}

void CWebBrowseDialog::EndWithOK() {
    // The button, an address match and the timer can follow each other closely; only the first
    // starts the ending, and a second call would drop the cookie read in progress.
    if (m_ending)
        return;
    m_ending = true;
    m_closeTimer.Stop();
    m_ok->Disable();
    // After a captured post the result is the form's target, otherwise the text in the address
    // box, even if links have led the browser elsewhere.
    m_address = m_postTarget.IsEmpty() ? FromWx(m_addressBox->GetValue()) : m_postTarget;
    m_browser->CollectCookies([this](const CStringA& lines) {
        // Refused cookies are only logged; the dialog still ends with OK.
        if (!lines.IsEmpty() && !CHttpClient::AddSharedCookies(lines))
            g_AppLogger.LogWarn(L"内嵌网页浏览器: some of the browser's cookies were not taken");
        // The answer comes later, when Cancel may already have ended the modal loop, and EndModal
        // is valid only while it runs.
        if (IsModal())
            EndModal(wxID_OK);
    });
}

}  // namespace SpiderRuleCfg
