/*
 * Asks the user to type the code shown in a picture, as a modal dialog with a time limit. The
 * picture comes from a file that is already there or is downloaded on m_job, and the refresh
 * button repeats the download. OnButton stores the typed text in m_code before ending the dialog
 * with wxID_OK, while cancelling or running out of time ends it with wxID_CANCEL.
 */
#include "OvSpiderMod/ui/rulecfg/WebSiteLogonDlg.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"SITELOGONDLG";

using SpiderUi::Tagged;

}  // namespace

CWebSiteLogonDlg::CWebSiteLogonDlg(wxWindow* parent, const CheckCodeInputs& inputs, int timeoutMs)
    : wxDialog(parent, wxID_ANY, L"登录验证码"), m_inputs(inputs), m_job(this, this), m_timer(this, kTimer) {
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this);
    // The blank 120 by 40 bitmap keeps room for the picture until one has been loaded.
    m_picture = Tagged(new wxStaticBitmap(frame->GetStaticBox(), wxID_ANY, wxBitmap(120, 40)), kPicture);
    m_picture->SetBackgroundColour(*wxWHITE);
    frame->Add(m_picture, 1, wxEXPAND | wxALL, 4);
    auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
    codeRow->Add(Tagged(new wxStaticText(this, wxID_ANY, L"验证码"), 1388), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    codeRow->Add(m_codeBox = Tagged(new wxTextCtrl(this, wxID_ANY), kCode), 1, wxEXPAND);
    auto* ok = new wxButton(this, wxID_OK, L"确定");
    SpiderUi::SetResourceId(ok, 1);
    auto* cancel = new wxButton(this, wxID_CANCEL, L"取消");
    SpiderUi::SetResourceId(cancel, 2);
    auto* refresh = Tagged(new wxButton(this, wxID_ANY, L"换一张"), kRefresh);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(refresh);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(frame, 1, wxEXPAND | wxALL, 8);
    sizer->Add(codeRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    SetMinSize(ConvertDialogToPixels(wxSize(242, 142)));
    Fit();
    SpiderUi::TranslateWindow(this, kWord);
    // Without an address there is nothing to fetch again, and RefreshPicture would return false.
    refresh->Show(!m_inputs.imageAddress.IsEmpty());

    Bind(wxEVT_BUTTON, &CWebSiteLogonDlg::OnButton, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_timer.Stop();
        // EndModal is valid only while the dialog runs modally.
        if (IsModal())
            EndModal(wxID_CANCEL);
    });
    // A given file takes precedence; otherwise the first picture is downloaded in the background
    // while the dialog is already usable.
    if (!m_inputs.imagePath.IsEmpty())
        ShowPicture(m_inputs.imagePath);
    else
        RefreshPicture();
    // The time runs from construction and is not extended by a refresh or an empty entry. A
    // timeout of 5000 closes the dialog after five seconds; zero or a negative value falls back to
    // kTimeoutMs.
    m_timer.StartOnce(timeoutMs > 0 ? timeoutMs : kTimeoutMs);
    m_codeBox->SetFocus();
}

CWebSiteLogonDlg::~CWebSiteLogonDlg() {
    m_timer.Stop();
}

bool CWebSiteLogonDlg::ShowPicture(const CString& path) {
    wxImage image;
    // While this object lives, wx logs nothing, so an unreadable picture file produces no error
    // box. The method then returns false and the old picture stays.
    wxLogNull quiet;
    if (path.IsEmpty() || !image.LoadFile(ToWx(path), wxBITMAP_TYPE_ANY) || !image.IsOk())
        return false;
    m_picture->SetBitmap(wxBitmap(image));
    // The new bitmap may differ in size, so the sizers are run again.
    Layout();
    return true;
}

bool CWebSiteLogonDlg::RefreshPicture() {
    if (m_inputs.imageAddress.IsEmpty())
        return false;
    // The download works on its own copy of the inputs, away from the GUI thread; the picture
    // itself is set in the answer.
    const CheckCodeInputs inputs = m_inputs;
    return m_job.Start([this, inputs]() -> SpiderUi::CPageJob::Answer {
        const CString path = DownloadCheckCodePicture(inputs.imageAddress, inputs.requestHeaders,
                                                      inputs.postData, inputs.site);
        return [this, path] {
            if (!path.IsEmpty())
                ShowPicture(path);  // a failed download leaves the old picture
        };
    });
}

void CWebSiteLogonDlg::OnButton(wxCommandEvent& event) {
    // The refresh button has no fixed wx id, so it is recognised by its resource id; the others
    // are told apart by their wx id.
    if (SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject())) == kRefresh) {
        RefreshPicture();
        return;
    }
    if (event.GetId() != wxID_OK) {
        // Cancel is passed on to wxDialog's own handling, which closes the dialog.
        event.Skip();
        return;
    }
    m_code = FromWx(m_codeBox->GetValue());
    // An empty code brings up a message if there is a host to show it, and the dialog stays open
    // either way.
    if (m_code.IsEmpty()) {
        IOXWinApp* app = GetAppInterface();
        if (IGuiHost* host = app ? app->GetGuiHost() : nullptr)
            host->MessageBox(nullptr, SpiderUi::PageText(kWord, L"INPUTCHKCODE", L"请输入验证码"), CString(),
                             MB_OK | MB_ICONERROR);
        return;
    }
    EndModal(wxID_OK);
}

}  // namespace SpiderRuleCfg
