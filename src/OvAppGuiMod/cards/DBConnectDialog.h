// CommonTools::CDBConnectDialog: the database connection dialog (resource 287 built in code, every
// control at its dialog-unit place with its id) over CDBConnectModel. It shows a DBCONNINFO
// record, lets the user choose the engine and fill its fields or give a connection string, tests
// the connection and fills the record on OK.
//
// The test connects on a worker thread (bounded by the connection's own time-out) while the dialog
// shows a busy state; the answer comes back as an event and is shown in a message box. The
// dialog waits for that worker before it goes. "配置" asks for an ODBC connection string through
// COXAppUtility::BrowseAndGetODBCConnectionStr.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <thread>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppGuiMod/cards/DBConnectModel.h"

class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;
class wxThreadEvent;

namespace CommonTools {

class CDBConnectDialog : public wxDialog {
public:
    explicit CDBConnectDialog(wxWindow* parent);
    ~CDBConnectDialog() override;

    // Shows the record (call before the modal loop).
    void SetConnInfo(const DBCONNINFO& info);
    // The record: as set, and after OK as the user filled it.
    const DBCONNINFO& GetConnInfo() const { return m_info; }
    // 0 hides the initialise button (which has no function).
    void SetInitFlag(int flag);
    // The caller's text; kept only.
    void SetExtraText(const CString& text) { m_extra = text; }

    // Reads the controls into the model and fills the record; FALSE with no engine selected.
    int CollectConnInfo(DBCONNINFO& info);
    CDBConnectModel& Model() { return m_model; }
    // The last message box text and whether it was an error box (what the user was told).
    const CString& LastMessage() const { return m_lastMessage; }
    bool LastMessageWasError() const { return m_lastError; }
    // Whether a connection test is running.
    bool IsTesting() const { return m_worker.joinable() && m_testing; }

private:
    void Build();
    void ShowModel();
    void ReadControls();
    void ArrangeForEngine();
    void ApplyRadio();
    void ShowBox(const CString& text, bool error);

    void OnEngine(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnConfigure(wxCommandEvent& event);
    void OnTest(wxCommandEvent& event);
    void OnTestDone(wxThreadEvent& event);
    void OnOK(wxCommandEvent& event);
    void JoinWorker();

    CDBConnectModel m_model;
    DBCONNINFO m_info;
    CString m_extra;
    int m_initFlag = 1;
    CString m_lastMessage;
    bool m_lastError = false;
    bool m_testing = false;
    std::thread m_worker;

    wxChoice* m_engine = nullptr;
    wxComboBox* m_charset = nullptr;
    wxRadioButton* m_bySettings = nullptr;
    wxRadioButton* m_byString = nullptr;
    wxTextCtrl *m_host = nullptr, *m_port = nullptr, *m_file = nullptr, *m_name = nullptr, *m_user = nullptr,
               *m_password = nullptr, *m_string = nullptr;
    // The password row's and the host edit's own places.
    wxRect m_passwordPromptRect, m_passwordRect, m_hostRect;
};

}  // namespace CommonTools
