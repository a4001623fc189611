// COXLogonDialog: the logon of the wx GUI host: the logon name and a masked password. OK with an
// empty field shows the reason and keeps the dialog open. Captions come from the language package
// (section "APPMAINFRAME", ids "ID_LOGONDLG_*"), with Chinese defaults.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OrvoPlatform/core/String.h"

class wxStaticText;
class wxTextCtrl;

class COXLogonDialog : public wxDialog {
public:
    // Control ids, for the window tests.
    enum { kNameField = wxID_HIGHEST + 421, kPasswordField, kReasonText };

    // A name given fills the name field, and the password field takes the focus.
    explicit COXLogonDialog(wxWindow* parent, const CString& logonName = CString());

    // The name and password typed; valid once the dialog ended with wxID_OK.
    CString GetLogonName() const;
    CString GetPassword() const;

private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxStaticText* m_reason = nullptr;
};
