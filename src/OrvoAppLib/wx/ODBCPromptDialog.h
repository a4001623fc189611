// CODBCPromptDialog: the ODBC connection prompt in place of the driver manager's own: the data
// sources (SQLDataSources) and drivers (SQLDrivers) of unixODBC to pick from, and a free field for
// the connection string. Browse tests the chosen string with SQLDriverConnect and answers the
// completed string.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include "OrvoPlatform/core/String.h"

class wxListBox;
class wxTextCtrl;

class CODBCPromptDialog : public wxDialog {
public:
    explicit CODBCPromptDialog(wxWindow* parent);
    ~CODBCPromptDialog() override;

    CString GetConnectionString() const;
    void SetConnectionString(const CString& text);

    // Asks for a connection string and tests it; 1 with the completed string, else 0. error:
    // "Probable memory allocation error in SQLAllocEnv.", "SQLAllocConnect Error." or
    // "SQLDriverConnect Error." (also when the user cancels); a string that does not connect
    // answers 0 with no error text.
    static int Browse(wxWindow* parent, CString& connection, CString& error);
    // The data sources ("DSN=<name>") and drivers ("DRIVER={<name>}") unixODBC knows.
    static void ListChoices(wxArrayString& choices);

private:
    wxListBox* m_choices = nullptr;
    wxTextCtrl* m_text = nullptr;
};
