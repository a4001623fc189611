// COXNewPasswordDialog: the first start's password for a user: two masked fields that must match
// and hold at least COXFirstStartPassword::kMinLength characters. OK with a refused entry shows
// the reason and keeps the dialog open. Captions come from the language package (section
// "APPMAINFRAME", ids "ID_FIRSTPSWD_*"), with Chinese defaults.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OrvoPlatform/core/String.h"

class wxStaticText;
class wxTextCtrl;

class COXNewPasswordDialog : public wxDialog {
public:
    // Control ids, for the window tests.
    enum { kPasswordField = wxID_HIGHEST + 401, kAgainField, kReasonText };

    COXNewPasswordDialog(wxWindow* parent, const CString& logonName);

    // The password typed; valid once the dialog ended with wxID_OK.
    CString GetPassword() const;

private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_again = nullptr;
    wxStaticText* m_reason = nullptr;
};
