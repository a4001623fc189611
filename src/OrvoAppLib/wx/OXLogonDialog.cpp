/*
 * Asks for a logon name and password in a modal dialog and closes with wxID_OK only when both are
 * filled in. The constructor lays out the fields and an empty red line for the reason; OnOK checks
 * the input and either ends the dialog or writes the reason there. The caller reads the values
 * through the getters while the dialog object exists.
 */
#include "OrvoAppLib/wx/OXLogonDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

// The language text of the id in the main frame's section, else the default.
CString Text(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"APPMAINFRAME");
}

}  // namespace

COXLogonDialog::COXLogonDialog(wxWindow* parent, const CString& logonName)
    : wxDialog(parent, wxID_ANY, ToWx(Text(L"ID_LOGONDLG_TITLE", L"登录"))) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, 8, 8);
    fields->AddGrowableCol(1);
    m_name = new wxTextCtrl(this, kNameField, ToWx(logonName));
    m_password =
        new wxTextCtrl(this, kPasswordField, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    fields->Add(new wxStaticText(this, wxID_ANY, ToWx(Text(L"ID_LOGONDLG_NAME", L"登录账号："))), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(m_name, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, ToWx(Text(L"ID_LOGONDLG_PASSWORD", L"密码："))), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(m_password, 1, wxEXPAND);
    sizer->Add(fields, 0, wxEXPAND | wxALL, 10);
    m_reason = new wxStaticText(this, kReasonText, wxEmptyString);
    m_reason->SetForegroundColour(*wxRED);
    sizer->Add(m_reason, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    // The fitted width plus 120 becomes the minimum, so 260 gives 380; the height stays as fitted.
    SetMinSize(wxSize(GetSize().GetWidth() + 120, GetSize().GetHeight()));
    Fit();
    CentreOnScreen();
    if (logonName.IsEmpty())
        m_name->SetFocus();
    else
        m_password->SetFocus();
    // This handler doesn't skip the event, so the standard OK handling can't close the dialog past
    // the checks.
    Bind(wxEVT_BUTTON, &COXLogonDialog::OnOK, this, wxID_OK);
}

CString COXLogonDialog::GetLogonName() const {
    CString name = FromWx(m_name->GetValue());
    // Trimmed, so a name of blanks alone counts as empty in OnOK. The password is taken exactly as
    // typed.
    name.Trim();
    return name;
}

CString COXLogonDialog::GetPassword() const {
    return FromWx(m_password->GetValue());
}

void COXLogonDialog::OnOK(wxCommandEvent&) {
    // The name is checked first: with both fields empty, only the missing name is reported.
    if (GetLogonName().IsEmpty()) {
        m_reason->SetLabel(ToWx(Text(L"ID_LOGONDLG_NONAME", L"请输入登录账号")));
        m_name->SetFocus();
    } else if (m_password->GetValue().IsEmpty()) {
        m_reason->SetLabel(ToWx(Text(L"ID_LOGONDLG_NOPASSWORD", L"请输入密码")));
        m_password->SetFocus();
    } else {
        EndModal(wxID_OK);
        return;
    }
    // The reason's length has changed, so the sizer must place it again.
    Layout();
}
