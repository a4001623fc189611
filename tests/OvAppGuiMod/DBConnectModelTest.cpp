// The connection dialog's model: the engine list by the enable parameters, the fields of each
// kind, the Oracle host rule, ports, the connection-string radio, and tests that connect through
// the real connection class (SQLite files, the MariaDB test server).
#include <gtest/gtest.h>

#include <vector>

#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/cards/DBConnectModel.h"
#include "common/MariaDBTestServer.h"

using namespace CommonTools;

namespace {

// Keeps the order of the list, so comparing the result checks the order of the engines as well as
// their presence.
std::vector<int> Kinds(const CDBConnectModel& model) {
    std::vector<int> kinds;
    for (const DBEngineItem& item : model.Engines())
        kinds.push_back(item.kind);
    return kinds;
}

// Fills the fields of every kind at once, so a test can see which ones the model takes over,
// clears or leaves alone. The port 4406 differs from the 3306 and 6000 that the model sets itself.
DBCONNINFO Record(int kind) {
    DBCONNINFO info;
    info.DatabaseType = kind;
    info.DBFilePath = L"data/app.db";
    info.DBHost = L"db-host";
    info.DatabaseName = L"orvo";
    info.DBUserName = L"reader";
    info.DBUserPswd = L"s3cret";
    info.DBConnectionStr = L"DRIVER={SQLite3};DATABASE=x.db;";
    info.DBCharset = L"utf8";
    info.DatabasePort = 4406;
    return info;
}

}  // namespace

class DBConnectModelTest : public GuiModTest {
protected:
    // The tests call this before they construct the model, so that its engine list is built from
    // the new setting.
    void Enable(const wchar_t* name, const wchar_t* value) { app.SetAppRunTimeParam(name, value); }
};

// Kind 0 has no switch among the five parameters and stays in the list when they are all off.
// Switching a kind off removes it without changing the order of the others.
TEST_F(DBConnectModelTest, EngineListFollowsTheEnableParameters) {
    struct Row {
        const char* name;
        std::vector<const wchar_t*> disabled;
        std::vector<int> kinds;
    } rows[] = {
        {"all enabled by default", {}, {0, 4, 1, 2, 3, 5}},
        {"all five off: Access only",
         {L"PAM_ENABLESQLITEDB", L"PAM_ENABLESQLSERVERDB", L"PAM_ENABLEORACLEDB", L"PAM_ENABLEMYSQLDB",
          L"PAM_ENABLESYBASEDB"},
         {0}},
        {"MySQL off", {L"PAM_ENABLEMYSQLDB"}, {0, 4, 1, 2, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The parameters outlast a pass of the loop, so each row first clears what the row before
        // it switched off. An empty value counts as enabled.
        for (const wchar_t* name : {L"PAM_ENABLESQLITEDB", L"PAM_ENABLESQLSERVERDB", L"PAM_ENABLEORACLEDB",
                                    L"PAM_ENABLEMYSQLDB", L"PAM_ENABLESYBASEDB"})
            Enable(name, L"");
        for (const wchar_t* name : row.disabled)
            Enable(name, L"0");
        CDBConnectModel model;
        EXPECT_EQ(Kinds(model), row.kinds);
        EXPECT_EQ(model.Engines()[0].text, L"ACCESS 数据库");
        EXPECT_EQ(model.GetSelection(), 0);
    }
}

TEST_F(DBConnectModelTest, ARecordOfAnUnofferedKindOpensOnAccessWithItsFile) {
    Enable(L"PAM_ENABLEMYSQLDB", L"0");
    // Kind 6 is not in the engine list at all, and kind 3 is switched off above; both must end on
    // kind 0. The file path is still taken from the record although it was stored for another
    // kind.
    for (int kind : {6, 3}) {
        SCOPED_TRACE(kind);
        CDBConnectModel model;
        model.Load(Record(kind));
        EXPECT_EQ(model.SelectedKind(), 0);
        EXPECT_EQ(model.filePath, L"data/app.db");
        EXPECT_TRUE(model.Layout().file);
    }
}

TEST_F(DBConnectModelTest, FieldsShownByKind) {
    struct Row {
        int kind;
        // The password is shown for each kind. Where no user field is shown, for 0 and 4, it takes
        // the place on the user row. Kind 2 shows no host field because its host is typed into the
        // name field.
        bool file, host, hostWide, port, name, user, charset, passwordOnUserRow;
    } rows[] = {
        {0, true, false, false, false, false, false, false, true},
        {4, true, false, false, false, false, false, false, true},
        {1, false, true, true, false, true, true, false, false},
        {2, false, false, false, false, true, true, false, false},
        {3, false, true, false, true, true, true, true, false},
        {5, false, true, false, true, true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        DBFieldLayout layout = CDBConnectModel::LayoutOf(row.kind);
        EXPECT_EQ(layout.file, row.file);
        EXPECT_EQ(layout.host, row.host);
        EXPECT_EQ(layout.hostWide, row.hostWide);
        EXPECT_EQ(layout.port, row.port);
        EXPECT_EQ(layout.name, row.name);
        EXPECT_EQ(layout.user, row.user);
        EXPECT_EQ(layout.charset, row.charset);
        EXPECT_EQ(layout.passwordOnUserRow, row.passwordOnUserRow);
        EXPECT_TRUE(layout.Shows(IDC_DBC_PASSWORD));
    }
}

// Load puts the record's host into the name field, and CollectConnInfo takes it back from there.
TEST_F(DBConnectModelTest, OracleHostLivesInTheDatabaseNameField) {
    CDBConnectModel model;
    model.Load(Record(2));
    EXPECT_EQ(model.name, L"db-host");
    model.name = L"tns-name";
    // Starting from a filled record shows that the database name and the port 4406 are cleared,
    // not just left unset.
    DBCONNINFO out = Record(2);
    ASSERT_TRUE(model.CollectConnInfo(out));
    EXPECT_EQ(out.DBHost, L"tns-name");
    EXPECT_EQ(out.DatabaseName, L"");
    EXPECT_EQ(out.DatabasePort, 0);
}

TEST_F(DBConnectModelTest, MySqlAndSybaseSetTheirPortsWhateverWasTyped) {
    CDBConnectModel model;
    model.Load(Record(1));
    struct Row {
        // Kind 3 comes up twice to show that its port is set again after another engine has
        // changed it, not only on the first choice.
        int kind, port;
    } rows[] = {{3, 3306}, {5, 6000}, {3, 3306}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        model.port = 1234;
        // SelectEngine takes a place in the list, not a kind, and the two differ: kind 4 is second
        // by default. FindEngine does the conversion.
        model.SelectEngine(model.FindEngine(row.kind));
        EXPECT_EQ(model.port, row.port);
        DBCONNINFO out;
        ASSERT_TRUE(model.CollectConnInfo(out));
        EXPECT_EQ(out.DatabasePort, row.port);
        EXPECT_EQ(out.DBCharset, L"utf8");
    }
}

TEST_F(DBConnectModelTest, ByStringKeepsTheOtherFieldsAndTheRadioSwitchesControls) {
    CDBConnectModel model;
    DBCONNINFO record = Record(1);
    model.Load(record);
    model.radio = 1;
    model.host = L"typed-host";
    model.connectionString = L"Provider=SQLOLEDB;Data Source=x";
    // The output starts as the stored record. By string, only the flag and the string are written,
    // so the host stays "db-host" although another one was typed.
    DBCONNINFO out = record;
    ASSERT_TRUE(model.CollectConnInfo(out));
    EXPECT_EQ(out.UseConnectionStr, 1);
    EXPECT_EQ(out.DBConnectionStr, L"Provider=SQLOLEDB;Data Source=x");
    EXPECT_EQ(out.DBHost, L"db-host");
    EXPECT_EQ(out.DBFilePath, L"data/app.db");
    EXPECT_EQ(out.DBUserPswd, L"s3cret");
    EXPECT_TRUE(model.IsEnabledByRadio(IDC_DBC_CONNSTRING));
    EXPECT_FALSE(model.IsEnabledByRadio(IDC_DBC_HOST));
    model.radio = 0;
    EXPECT_FALSE(model.IsEnabledByRadio(IDC_DBC_CONFIGURE));
    EXPECT_TRUE(model.IsEnabledByRadio(IDC_DBC_PORT));

    CDBConnectModel none;
    // With no engine selected nothing can be collected; the call returns false and must leave the
    // caller's record unchanged.
    none.SelectEngine(-1);
    DBCONNINFO untouched = record;
    EXPECT_FALSE(none.CollectConnInfo(untouched));
    EXPECT_EQ(untouched.DBHost, L"db-host");
}

// With the string flag set, only the string must be filled. Otherwise file kinds need a path, and
// server kinds need a host and a user. A negative kind is incomplete whatever else is filled.
TEST_F(DBConnectModelTest, CompletenessAndTheTestsRefusal) {
    struct Row {
        const char* name;
        DBCONNINFO info;
        int complete;
    } rows[] = {
        {"negative kind",
         [] {
             auto r = Record(1);
             r.DatabaseType = -1;
             return r;
         }(),
         0},
        {"string set",
         [] {
             auto r = Record(1);
             r.UseConnectionStr = 1;
             return r;
         }(),
         1},
        {"string empty",
         [] {
             auto r = Record(1);
             r.UseConnectionStr = 1;
             // The host, user and other fields are still filled, but with the flag set they cannot
             // make up for the empty string.
             r.DBConnectionStr.Empty();
             return r;
         }(),
         0},
        {"file kind with path", Record(4), 1},
        {"file kind without path",
         [] {
             auto r = Record(0);
             r.DBFilePath.Empty();
             return r;
         }(),
         0},
        {"server without user",
         [] {
             auto r = Record(1);
             r.DBUserName.Empty();
             return r;
         }(),
         0},
        {"server without host",
         [] {
             auto r = Record(3);
             r.DBHost.Empty();
             return r;
         }(),
         0},
        {"server complete", Record(3), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CDBConnectModel::IsConnInfoComplete(row.info), row.complete);
    }
    // SQL Server with an empty user: the refusal, no connection tried.
    CDBConnectModel model;
    DBCONNINFO record = Record(1);
    record.DBUserName.Empty();
    model.Load(record);
    DBCONNINFO test;
    CString message;
    // PrepareTest makes the completeness check itself and gives the message to show, so the caller
    // can stop here without opening a connection.
    EXPECT_FALSE(model.PrepareTest(test, message));
    EXPECT_EQ(message, L"请选配置好数据库连接");
}

TEST_F(DBConnectModelTest, TestConnectsThroughTheConnectionClass) {
    CString path = m_folder / L"probe.db";
    DBCONNINFO sqlite;
    sqlite.DatabaseType = 4;
    sqlite.DBFilePath = path;
    // The test runs on a plain record, with no model or window behind it.
    DBConnectTestResult ok = CDBConnectModel::RunConnectionTest(sqlite);
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.message, L"连接成功");

    // A stored OLE DB string fails with the text naming the ODBC form to enter.
    DBCONNINFO oleDb;
    oleDb.DatabaseType = 1;
    oleDb.UseConnectionStr = 1;
    oleDb.DBConnectionStr = L"Provider=SQLOLEDB;Data Source=h;User ID=sa;Password=hunter2";
    DBConnectTestResult refused = CDBConnectModel::RunConnectionTest(oleDb);
    EXPECT_FALSE(refused.success);
    // A result of 0 means the message starts with this text. Below, 0 or more means the text
    // occurs somewhere, and a negative result means it is absent, as the password has to be.
    EXPECT_EQ(refused.message.Find(L"连接数据库失败,错误:"), 0);
    EXPECT_GE(refused.message.Find(L"DRIVER={"), 0) << refused.message.GetString();
    EXPECT_LT(refused.message.Find(L"hunter2"), 0);
}

// The secrets come from two places: the record's password field and the PWD and Password entries
// of the connection string.
TEST_F(DBConnectModelTest, SecretsAreMaskedInShownTexts) {
    DBCONNINFO info = Record(3);
    // The semicolon inside the braces is part of the password, so the string cannot simply be
    // split at each semicolon. The value is masked without its braces, and each secret becomes six
    // asterisks whatever its length.
    info.DBConnectionStr = L"DRIVER={X};UID=u;PWD={a;b};Password=zz9";
    CString shown = CDBConnectModel::WithoutSecrets(L"denied for s3cret with a;b and zz9", info);
    EXPECT_EQ(shown, L"denied for ****** with ****** and ******");
}

TEST_F(DBConnectModelTest, TestAgainstTheMariaDBServer) {
    TestServer server;
    std::string reason;
    // Find has three outcomes: 0 skips the test, 1 goes on, and any other number fails it with the
    // reason.
    int found = TestServer::Find(server, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    CDBConnectModel model;
    DBCONNINFO record;
    record.DatabaseType = 3;
    model.Load(record);
    ASSERT_EQ(model.SelectedKind(), 3);
    EXPECT_EQ(model.port, 3306);
    model.host = server.host;
    // The port has to be set after Load, because choosing this engine puts in 3306.
    model.port = server.port;
    model.name = server.database;
    model.user = server.user;
    model.password = server.password;
    DBCONNINFO info;
    CString message;
    ASSERT_TRUE(model.PrepareTest(info, message));
    DBConnectTestResult ok = CDBConnectModel::RunConnectionTest(info);
    EXPECT_TRUE(ok.success) << ok.message.GetString();

    // A wrong password: the engine's message is shown without the password.
    info.DBUserPswd = L"wrong-Pa55word";
    // Only the password differs from the record that has just connected, so the failure comes from
    // the login and not from the host or port.
    DBConnectTestResult denied = CDBConnectModel::RunConnectionTest(info);
    EXPECT_FALSE(denied.success);
    EXPECT_EQ(denied.message.Find(L"连接数据库失败,错误:"), 0);
    EXPECT_LT(denied.message.Find(L"wrong-Pa55word"), 0) << denied.message.GetString();
}
