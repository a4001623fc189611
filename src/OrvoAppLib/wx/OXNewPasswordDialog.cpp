/*
 * Asks for a new password and stays open until the shared check accepts it. The constructor builds
 * the prompt, two masked fields and an empty red reason line; OnOK sends both texts to
 * COXFirstStartPassword::CheckNewPassword and either ends the modal loop or fills the reason line.
 * The password stays in its text control, so the caller reads it while the dialog object still
 * exists.
 */
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/OXFirstStartPassword.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

// The language text of the id in the main frame's section, else the default.
CString Text(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"APPMAINFRAME");
}

}  // namespace

COXNewPasswordDialog::COXNewPasswordDialog(wxWindow* parent, const CString& logonName)
    : wxDialog(parent, wxID_ANY, ToWx(Text(L"ID_FIRSTPSWD_TITLE", L"设置密码"))) {
    // The language text serves as a format string: a translation must keep %s for the logon name
    // before %d for the minimum length.
    CString prompt = Text(L"ID_FIRSTPSWD_PROMPT", L"用户 %s 还没有密码。请设置密码（至少 %d 个字符）：");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        new wxStaticText(
            this, wxID_ANY,
            ToWx(CString(FormatText(prompt.GetString(), logonName, COXFirstStartPassword::kMinLength)))),
        0, wxALL, 10);
    auto* fields = new wxFlexGridSizer(2, 8, 8);
    fields->AddGrowableCol(1);
    m_password =
        new wxTextCtrl(this, kPasswordField, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_again =
        new wxTextCtrl(this, kAgainField, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    fields->Add(new wxStaticText(this, wxID_ANY, ToWx(Text(L"ID_FIRSTPSWD_NEW", L"新密码："))), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(m_password, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, ToWx(Text(L"ID_FIRSTPSWD_AGAIN", L"再次输入："))), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(m_again, 1, wxEXPAND);
    sizer->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_reason = new wxStaticText(this, kReasonText, wxEmptyString);
    m_reason->SetForegroundColour(*wxRED);
    sizer->Add(m_reason, 0, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    // Makes the minimum width 120 pixels more than the fitted width: a dialog fitted to 300 cannot
    // get narrower than 420.
    SetMinSize(wxSize(GetSize().GetWidth() + 120, GetSize().GetHeight()));
    Fit();
    CentreOnScreen();
    m_password->SetFocus();
    // Takes the place of wxDialog's own OK handling, which would end the dialog without the check;
    // OnOK does not skip the event for that reason.
    Bind(wxEVT_BUTTON, &COXNewPasswordDialog::OnOK, this, wxID_OK);
}

CString COXNewPasswordDialog::GetPassword() const {
    return FromWx(m_password->GetValue());
}

void COXNewPasswordDialog::OnOK(wxCommandEvent&) {
    switch (COXFirstStartPassword::CheckNewPassword(FromWx(m_password->GetValue()),
                                                    FromWx(m_again->GetValue()))) {
        case COXFirstStartPassword::kPasswordOk:
            EndModal(wxID_OK);
            return;
        case COXFirstStartPassword::kPasswordsDiffer:
            m_reason->SetLabel(ToWx(Text(L"ID_FIRSTPSWD_DIFFER", L"两次输入的密码不一致")));
            break;
        // Any other result is reported as too short, so a new refusal code in the check needs its
        // own case here.
        default:
            m_reason->SetLabel(
                ToWx(CString(FormatText(Text(L"ID_FIRSTPSWD_SHORT", L"密码至少需要 %d 个字符").GetString(),
                                        COXFirstStartPassword::kMinLength))));
            break;
    }
    // A refusal clears only the repeated entry and selects the first, so typing replaces it.
    // Layout then makes room for the new reason text.
    m_again->Clear();
    m_password->SetFocus();
    m_password->SelectAll();
    Layout();
}
