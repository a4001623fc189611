// COvAppGuiModExp: the database connection dialog.
#include <wx/app.h>

#include "OvAppGuiMod/cards/DBConnectDialog.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"

// The caller's settings are written only after the dialog closes with wxID_OK. A null pointer, a
// missing application object or a cancel returns 0 and leaves them as they were.
int COvAppGuiModExp::EditDBConnectInfo(DBCONNINFO* settings, int showInitButton, const wchar_t* caption) {
    if (!settings || !wxTheApp)
        return 0;
    CommonTools::CDBConnectDialog dialog(wxTheApp->GetTopWindow());
    dialog.SetInitFlag(showInitButton);
    // A null caption becomes an empty text before it reaches the dialog.
    dialog.SetExtraText(caption ? caption : L"");
    dialog.SetConnInfo(*settings);
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    *settings = dialog.GetConnInfo();
    return 1;
}

CString COvAppGuiModExp::CallOpenDBConnectDlg(const wchar_t*) {
    if (!wxTheApp)
        return CString();
    CommonTools::CDBConnectDialog dialog(wxTheApp->GetTopWindow());
    dialog.ShowModal();
    return CString();
}
