// CommonTools::CDBConnectModel: the database connection dialog without a window. It holds the
// dialog's data (engine, fields, radio), says which fields an engine kind shows, fills a
// DBCONNINFO from the data (CollectConnInfo) and checks and tests a record.
//
// The texts come from the language package, section "DBCONNDIALOG", with the system's defaults.
// The engine list is read when the model is made: Access always, the others by their
// "PAM_ENABLE…DB" run-time parameters (missing reads as enabled).
//
// Thread safety: one thread at a time; RunConnectionTest keeps no state and may run on a worker.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBConnInfo.h"

namespace CommonTools {

// The dialog's control ids.
enum DBConnectControl {
    IDC_DBC_PICTURE = 5001,
    IDC_DBC_TYPEPROMPT = 1215,
    IDC_DBC_ENGINE = 1030,
    IDC_DBC_BYSETTINGS = 1358,
    IDC_DBC_FILEPROMPT = 6001,
    IDC_DBC_HOSTPROMPT = 1214,
    IDC_DBC_HOST = 1047,
    IDC_DBC_PORT = 6003,
    IDC_DBC_FILEPATH = 6002,
    IDC_DBC_BROWSE = 6000,
    IDC_DBC_NAMEPROMPT = 1220,
    IDC_DBC_NAME = 1219,
    IDC_DBC_USERPROMPT = 1163,
    IDC_DBC_USER = 1020,
    IDC_DBC_PASSWORDPROMPT = 1162,
    IDC_DBC_PASSWORD = 1021,
    IDC_DBC_CHARSETPROMPT = 8011,
    IDC_DBC_CHARSET = 8010,
    IDC_DBC_BYSTRING = 1550,
    IDC_DBC_CONNSTRING = 1549,
    IDC_DBC_CONFIGURE = 1060,
    IDC_DBC_LINE = 8009,
    IDC_DBC_INITIALISE = 8008,
    IDC_DBC_TEST = 1150,
};

// One entry of the engine list.
struct DBEngineItem {
    int kind = 0;
    CString text;
};

// Which fields an engine kind shows.
struct DBFieldLayout {
    bool file = false;      // 6001, 6002, 6000
    bool host = false;      // 1214, 1047
    bool hostWide = false;  // the host edit reaches the port's right edge
    bool port = false;      // 6003
    bool name = false;      // 1220, 1219
    bool user = false;      // 1163, 1020
    bool charset = false;   // 8011, 8010
    // The password row sits on the user row (the file kinds, which have no user).
    bool passwordOnUserRow = false;
    // Whether a control of the layout is shown (the password row always is).
    bool Shows(int controlId) const;
};

// What a connection test found.
struct DBConnectTestResult {
    bool success = false;
    // The message to show, the password taken out.
    CString message;
};

class CDBConnectModel {
public:
    CDBConnectModel();

    // ---- The dialog data.
    const std::vector<DBEngineItem>& Engines() const { return m_engines; }
    // The selected engine item's index, -1 none.
    int GetSelection() const { return m_selection; }
    // The kind of the selected item, -1 none.
    int SelectedKind() const;
    // Selects an item (out of range: none). MySQL sets the port to 3306 and Sybase to 6000.
    void SelectEngine(int index);
    // The item of the kind, -1 when the list has none.
    int FindEngine(int kind) const;

    CString host, user, password, name, connectionString, filePath, charset;
    int port = 3306;
    // 0 by settings, 1 by connection string.
    int radio = 0;

    // The charset list: an empty entry, "gb2312", "gbk", "latin1", "utf8".
    static const std::vector<CString>& Charsets();

    // Shows the record: its engine selected (the first item when the list lacks it) and its fields;
    // an Oracle record's host goes to the database name field.
    void Load(const DBCONNINFO& info);
    // The fields the selected kind shows; an empty layout when none is selected or the kind is above 5.
    DBFieldLayout Layout() const;
    static DBFieldLayout LayoutOf(int kind);
    // Whether a control is enabled by the radio (the by-settings fields against 1549 and 1060).
    bool IsEnabledByRadio(int controlId) const;

    // Fills the record from the data; FALSE with no engine selected (record unchanged).
    int CollectConnInfo(DBCONNINFO& info) const;
    static int IsConnInfoComplete(const DBCONNINFO& info);

    // Collects a new record for a test; false with the "not configured" text when it is not
    // complete.
    bool PrepareTest(DBCONNINFO& info, CString& message) const;
    // Connects a connection of class 1037 with the record and releases it; the message names the
    // engine's error without the password. Logs the record only through DBConnToString.
    static DBConnectTestResult RunConnectionTest(const DBCONNINFO& info);
    // The text with every secret of the record (password, a connection string's PWD) masked.
    static CString WithoutSecrets(const CString& text, const DBCONNINFO& info);

    // A text of section "DBCONNDIALOG", the default when the package lacks it.
    static CString Text(const wchar_t* id, const wchar_t* defaultText);

private:
    std::vector<DBEngineItem> m_engines;
    int m_selection = -1;
};

}  // namespace CommonTools
