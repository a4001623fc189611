/*
 * Lets the user pick or type an ODBC connection string and proves it by connecting. Browse drives
 * the whole path: it allocates the handles, shows the dialog, connects with the chosen text and
 * returns the string the driver gives back. The connection serves only as a test and is closed
 * when Browse returns. ListChoices fills the dialog's list from an environment of its own,
 * independent of the handles in Browse.
 */
#include "OrvoAppLib/wx/ODBCPromptDialog.h"

// The narrow (UTF-8) entry points of unixODBC, whatever the wx headers defined.
#undef UNICODE
#undef _UNICODE
#include <sql.h>
#include <sqlext.h>

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/wx/ModalCancel.h"
#include "OrvoPlatform/gui/WxText.h"

namespace {

// ODBC handles freed at the end of the scope.
struct OdbcHandles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // The order matters: ODBC wants a connection closed before its handle is freed, and that
    // handle freed before its environment.
    ~OdbcHandles() {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

}  // namespace

CODBCPromptDialog::CODBCPromptDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "ODBC", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxArrayString choices;
    ListChoices(choices);
    m_choices = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, FromDIP(160)), choices);
    m_text = new wxTextCtrl(this, wxID_ANY);
    // Picking an entry replaces the whole text, including anything typed before. Only the text box
    // is read later, so the list is just a way to fill it.
    m_choices->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { m_text->SetValue(event.GetString()); });
    m_choices->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    column->Add(new wxStaticText(this, wxID_ANY, "Data source or driver:"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    column->Add(m_choices, 1, wxEXPAND | wxALL, 8);
    column->Add(new wxStaticText(this, wxID_ANY, "Connection string:"), 0, wxLEFT | wxRIGHT, 8);
    column->Add(m_text, 0, wxEXPAND | wxALL, 8);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    SetSize(wxSize(FromDIP(460), GetSize().GetHeight()));
}

CODBCPromptDialog::~CODBCPromptDialog() = default;

CString CODBCPromptDialog::GetConnectionString() const {
    return FromWx(m_text->GetValue());
}

void CODBCPromptDialog::SetConnectionString(const CString& text) {
    m_text->SetValue(ToWx(text));
}

// Without an environment the list stays empty, and the user can still type a string.
void CODBCPromptDialog::ListChoices(wxArrayString& choices) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    // The version must be set before the environment is used further; the driver manager otherwise
    // rejects the calls below with a sequence error.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[256];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    // Each loop ends at the first result that is not a success, which covers both the end of the
    // list and an error. A source named X is listed as DSN=X, a driver named X as DRIVER={X}.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                      sizeof description, &descriptionLength));
         direction = SQL_FETCH_NEXT)
        choices.Add(ToWx(CString(L"DSN=") + CString::FromUtf8(reinterpret_cast<char*>(name))));
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, description,
                                  sizeof description, &descriptionLength));
         direction = SQL_FETCH_NEXT)
        choices.Add(ToWx(CString(L"DRIVER={") + CString::FromUtf8(reinterpret_cast<char*>(name)) + L"}"));
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// Returns 1 with connection filled, or 0 with error set and connection empty, as it is cleared
// before anything can fail.
int CODBCPromptDialog::Browse(wxWindow* parent, CString& connection, CString& error) {
    connection.Empty();
    OdbcHandles handles;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles.env))) {
        // Reset to null so that the destructor does not free a handle that was never obtained.
        handles.env = SQL_NULL_HENV;
        error = L"Probable memory allocation error in SQLAllocEnv.";
        return 0;
    }
    SQLSetEnvAttr(handles.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, handles.env, &handles.dbc))) {
        handles.dbc = SQL_NULL_HDBC;
        error = L"SQLAllocConnect Error.";
        return 0;
    }
    // Limits the login to 5 seconds; it has to be set before connecting to have effect.
    SQLSetConnectAttr(handles.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    CString chosen;
    {
        CODBCPromptDialog dialog(parent);
        if (ShowModalCancellable(dialog, nullptr) != wxID_OK) {
            // Cancelling gives the same message as a failed connection, so a caller cannot tell
            // the two apart by the text.
            error = L"SQLDriverConnect Error.";
            return 0;
        }
        chosen = dialog.GetConnectionString();
    }
    CStringA in = chosen.ToUtf8();
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT makes the driver work from the string alone and fail if something is
    // missing, rather than show a window. This is why no window handle is passed.
    SQLRETURN result =
        SQLDriverConnect(handles.dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.GetString())),
                         SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(result)) {
        error = L"SQLDriverConnect Error.";
        return 0;
    }
    // Set only after success, since it is what makes the destructor disconnect.
    handles.connected = true;
    connection = CString::FromUtf8(reinterpret_cast<char*>(out));
    return 1;
}
