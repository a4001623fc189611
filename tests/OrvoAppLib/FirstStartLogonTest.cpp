// The first start's password and the logon of the embedded default, through a real start-up:
// the shipped users-and-roles script in the configuration database, the real SQL and permission
// clients of the communication-client module, and a logon act that records its context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FrameTestSupport.h"
#include "OrvoAppLib/OXFirstStartPassword.h"
#include "OrvoAppLib/OXHeadlessGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/services/IPowerClient.h"
#include "StartupTestSupport.h"

namespace {

const char kStopText[] = "no password is set for admin; set ORVO_ADMIN_PASSWORD or start with a display";
// MD5 of "correct horse", upper-case hex.
const char kStoredForm[] = "3CB4E732631F47E6EB961F34554B7CDE";

// A host that answers the password question with its text (empty: cancelled) and counts it.
class PasswordHost : public FakeGuiHost {
public:
    int AskNewPassword(const wchar_t* logonName, CString& password) override {
        ++asked;
        askedFor = logonName;
        if (answer.IsEmpty())
            return 0;
        password = answer;
        return 1;
    }
    // The logon: the next of logons (name, password) while there is one, then cancelled.
    int AnswerLogon(CString& logonName, CString& password) override {
        offered.push_back(logonName);
        if (logonsAsked >= logons.size())
            return 0;
        logonName = logons[logonsAsked].first;
        password = logons[logonsAsked++].second;
        return 1;
    }
    CString answer;
    int asked = 0;
    CString askedFor;
    std::vector<std::pair<CString, CString>> logons;
    size_t logonsAsked = 0;
    // The name handed in at each ask.
    std::vector<CString> offered;
};

class FirstStartLogonTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        if (HasFatalFailure())
            return;
        // The shipped tables and users; the permission upload finds no template to copy.
        for (const char* name : {"0001-schema.sql", "0005-users-roles.sql"}) {
            std::string script = TakeBytes(FromFsPath(std::filesystem::path(std::getenv("ORVO_MODULE_DIR")) /
                                                      "config" / "cfgdb" / name));
            ASSERT_FALSE(script.empty()) << name;
            Sql(script);
        }
        SysParam("SHOWLOGONDIALOG", "1");
        SysParam("LOGONDIALOG", "5");
        act = MakeAct(L"", L"GUID_RECORDER", L"Act5");
        inst = MakeActInst(5, L"logon", act.get());
        metadata.actInsts[5] = inst.get();
        service.answers[L"Act5"] = L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>";
        unsetenv("ORVO_ADMIN_PASSWORD");
    }
    void TearDown() override {
        unsetenv("ORVO_ADMIN_PASSWORD");
        unsetenv("ORVO_LOGON_NAME");
        unsetenv("ORVO_LOGON_PASSWORD");
        unsetenv("ORVO_LOGON_AGAIN");
        StartupTest::TearDown();
    }

    // The communication server's module with an application database "appdb.db" in the folder.
    void UseAppDatabase() {
        std::error_code error;
        std::filesystem::create_symlink(
            std::filesystem::path(std::getenv("ORVO_MODULE_DIR")) / "OvComServer.so",
            m_folder.path() / "OvComServer.so", error);
        ASSERT_FALSE(error);
        Sql("INSERT INTO SYSAPPMODULE VALUES(1,'OvComServer.dll')");
        UserGroup(1, "AppDB", 1);
        UserParam(1, "DatabaseType", "4", 0, "");
        UserParam(1, "DBFilePath", "appdb.db", 0, "");
    }

    // Starts with the password host, or with the process's headless host.
    int StartWith(bool headless) {
        m_app.reset();
        ResetServiceCaches();
        service.Clear();
        m_app = std::make_unique<TestApp>(asker, metadata);
        if (headless)
            m_app->SetGuiHost(nullptr);
        m_app->m_bCheckSameInstance = 0;
        m_app->RegisterInterface(L"GUID_RECORDER", &service);
        return m_app->InitInstance();
    }
    std::string Config(const std::string& sql) {
        std::string value;
        sqlite3_exec(
            m_db, sql.c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
                return 0;
            },
            &value, nullptr);
        return value;
    }
    int LoggedOnUser() {
        IPowerClient* power = GetPowerClient();
        return power && power->IsLogon() ? power->GetLogonUserID() : 0;
    }
    std::string LastBox() {
        auto boxes = asker.Boxes();
        return boxes.empty() ? "" : boxes.back().text.ToUtf8().GetString();
    }

    PasswordHost asker;
    RecordingService service;
    ActPtr act;
    ActInstPtr inst;
};

TEST_F(FirstStartLogonTest, HeadlessFirstStartStoresTheDigestAndLogsOnWithoutTheAct) {
    // Asked and logged on whether or not a logon act is configured.
    Sql("DELETE FROM SYSAPPPARAM WHERE PARAMNAME IN ('SHOWLOGONDIALOG','LOGONDIALOG')");
    setenv("ORVO_ADMIN_PASSWORD", "correct horse", 1);
    ASSERT_EQ(StartWith(true), 1);
    EXPECT_EQ(Config("SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), kStoredForm);
    EXPECT_EQ(std::getenv("ORVO_ADMIN_PASSWORD"), nullptr);
    EXPECT_EQ(LoggedOnUser(), 1);
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"LOGONNAME"), L"admin");
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"LOGONPSWD"), L"");
    EXPECT_TRUE(service.Calls().empty());
    // The password is not in the log.
    EXPECT_EQ(TakeBytes(File(L"%s/applog/%s.log")).find("correct horse"), std::string::npos);

    // The next start asks nothing and logs the one user on again; a local logon logs out without
    // a server.
    ASSERT_EQ(StartWith(false), 1);
    EXPECT_EQ(asker.asked, 0);
    EXPECT_EQ(LoggedOnUser(), 1);
    EXPECT_TRUE(service.Calls().empty());
    CString error;
    EXPECT_EQ(GetPowerClient()->LogoutAppServer(&error), 1) << error.ToUtf8().GetString();
    EXPECT_EQ(LoggedOnUser(), 0);
}

// A start that follows a log-off asks who logs on: the one user of the embedded default was
// logged on again without a question, so nobody could log on as another user or stay logged off.
TEST_F(FirstStartLogonTest, AStartAfterALogOffAsksTheLogonEvenWithOneUser) {
    Sql("UPDATE SYSUSER SET LOGONPSWD='" + std::string(kStoredForm) + "' WHERE USERID=1");
    struct Row {
        const char* name;
        const char* again;  // ORVO_LOGON_AGAIN, null: unset
        size_t logons;      // logons the host answers before it cancels
        int started;
        std::vector<CString> ran;
    } rows[] = {
        {"an ordinary start", nullptr, 1, 1, {}},
        {"after a log-off", "1", 1, 1, {L"Act5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.again)
            setenv("ORVO_LOGON_AGAIN", row.again, 1);
        asker.logons.assign(row.logons, {L"admin", L"correct horse"});
        asker.logonsAsked = 0;
        asker.offered.clear();
        EXPECT_EQ(StartWith(false), row.started);
        EXPECT_EQ(service.Functions(), row.ran);
        EXPECT_EQ(asker.offered.size(), row.ran.size()) << "the host asked";
        EXPECT_EQ(std::getenv("ORVO_LOGON_AGAIN"), nullptr) << "read once";
        // The module's permission client outlives the application.
        GetPowerClient()->LogoutAppServer(nullptr);
    }
}

TEST_F(FirstStartLogonTest, WithoutAPasswordStartUpStops) {
    struct Row {
        const char* name;
        bool headless;
        const wchar_t* answer;
        std::string text;  // in the log, and in the box of the test's host
    } rows[] = {
        {"headless without the variable", true, L"", kStopText},
        {"the dialog cancelled", false, L"", kStopText},
        {"a short password", false, L"seven77",
         "the password of admin is refused: a password needs at least 8 characters"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        asker.answer = row.answer;
        EXPECT_EQ(StartWith(row.headless), 0);
        EXPECT_EQ(Config("SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), "");
        EXPECT_EQ(LoggedOnUser(), 0);
        EXPECT_TRUE(service.Calls().empty());
        EXPECT_NE(TakeBytes(File(L"%s/applog/%s.log")).find(row.text), std::string::npos);
        if (!row.headless) {
            EXPECT_EQ(LastBox(), row.text);
        }
    }
    EXPECT_EQ(asker.askedFor, L"admin");
}

TEST_F(FirstStartLogonTest, ASecondUserRunsTheLogonActWithTheHostsAnswer) {
    Sql("INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) "
        "VALUES(100000, 1, 'ann', '" +
        std::string(kStoredForm) + "', 'Ann', 1)");
    // A disabled user without a password is neither asked for nor counted.
    Sql("INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) "
        "VALUES(100001, 1, 'old', '', 'Old', 0)");
    asker.answer = L"correct horse";
    ASSERT_EQ(StartWith(false), 1);
    EXPECT_EQ(asker.asked, 1);
    EXPECT_EQ(Config("SELECT LOGONPSWD FROM SYSUSER WHERE USERID=100001"), "");
    ASSERT_EQ(service.Functions(), std::vector<CString>{L"Act5"});
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_PAM_LOGONNAME"), L"");

    // Headless, the variables answer the act and leave the environment.
    setenv("ORVO_LOGON_NAME", "ann", 1);
    setenv("ORVO_LOGON_PASSWORD", "correct horse", 1);
    ASSERT_EQ(StartWith(true), 1);
    ASSERT_EQ(service.Functions(), std::vector<CString>{L"Act5"});
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_PAM_LOGONNAME"), L"ann");
    EXPECT_EQ(service.Calls()[0].context.GetValue(L"ARG_PAM_LOGONPSWD"), L"correct horse");
    EXPECT_EQ(std::getenv("ORVO_LOGON_NAME"), nullptr);
    EXPECT_EQ(std::getenv("ORVO_LOGON_PASSWORD"), nullptr);
    EXPECT_EQ(TakeBytes(File(L"%s/applog/%s.log")).find("correct horse"), std::string::npos);
}

// A host that answers the logon itself is asked again after a refused logon, with the refusal in
// an error box and the name typed offered again, until it cancels or the attempts are used up;
// start-up then stops.
TEST_F(FirstStartLogonTest, ARefusedLogonAsksAgainWhileTheHostAnswers) {
    Sql("INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG) "
        "VALUES(100000, 1, 'ann', '" +
        std::string(kStoredForm) + "', 'Ann', 1)");
    Sql("UPDATE SYSUSER SET LOGONPSWD='" + std::string(kStoredForm) + "' WHERE USERID=1");
    service.answers[L"Act5"] =
        L"<ERROR><ERRORCODE>1</ERRORCODE><ERRORSTRING>wrong "
        L"password</ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG>"
        L"</ERROR>";
    struct Case {
        const char* name;
        size_t logons;   // logons the host would answer before it cancels
        size_t actRuns;  // one per answered logon, at most three
        size_t boxes;    // refusals followed by another ask
        std::vector<CString> offered;
    } cases[] = {{"cancelled after one refusal", 1, 1, 1, {L"", L"ann"}},
                 {"three refusals", 5, 3, 2, {L"", L"ann", L"ann"}}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        asker.logons.assign(row.logons, {L"ann", L"bad password"});
        asker.logonsAsked = 0;
        asker.offered.clear();
        size_t boxes = asker.Boxes().size();
        EXPECT_EQ(StartWith(false), 0);
        EXPECT_EQ(service.Functions(), std::vector<CString>(row.actRuns, L"Act5"));
        EXPECT_EQ(asker.logonsAsked, row.actRuns);
        EXPECT_EQ(asker.Boxes().size() - boxes, row.boxes);
        EXPECT_EQ(LastBox(), "wrong password");
        EXPECT_EQ(asker.offered, row.offered);
    }
}

TEST_F(FirstStartLogonTest, RemoteModeRunsTheLogonActAndRefusesALocalLogon) {
    UserGroup(1, "AppDB", 1);
    UserParam(1, "AppDBConnMthd", "1", 0, "");
    asker.answer = L"correct horse";
    ASSERT_EQ(StartWith(false), 1);
    EXPECT_EQ(Config("SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), kStoredForm);
    EXPECT_EQ(service.Functions(), std::vector<CString>{L"Act5"});
    CString error;
    EXPECT_EQ(GetPowerClient()->LogonLocalUser(1, &error), 0);
    EXPECT_EQ(error, L"a local logon needs AppDBConnMthd 0");
    EXPECT_EQ(LoggedOnUser(), 0);
}

TEST(HeadlessHostTest, AnswersFromTheEnvironmentOnce) {
    COXHeadlessGuiHost host;
    CString password;
    CString name;
    unsetenv("ORVO_ADMIN_PASSWORD");
    unsetenv("ORVO_LOGON_NAME");
    EXPECT_EQ(host.AskNewPassword(L"admin", password), 0);
    EXPECT_EQ(host.AnswerLogon(name, password), 0);
    setenv("ORVO_ADMIN_PASSWORD", "密码 with spaces", 1);
    EXPECT_EQ(host.AskNewPassword(L"admin", password), 1);
    EXPECT_EQ(password, L"密码 with spaces");
    EXPECT_EQ(host.AskNewPassword(L"admin", password), 0);
    setenv("ORVO_LOGON_NAME", "admin", 1);
    setenv("ORVO_LOGON_PASSWORD", "x", 1);
    EXPECT_EQ(host.AnswerLogon(name, password), 1);
    EXPECT_EQ(name, L"admin");
    EXPECT_EQ(password, L"x");
    EXPECT_EQ(host.AnswerLogon(name, password), 0);
}

TEST(NewPasswordTest, MustMatchAndHoldEightCharacters) {
    struct Row {
        const wchar_t* password;
        const wchar_t* again;
        const wchar_t* reason;
    } rows[] = {
        {L"correct horse", L"correct horse", L""},
        {L"12345678", L"12345678", L""},
        {L"1234567", L"1234567", L"a password needs at least 8 characters"},
        {L"", L"", L"a password needs at least 8 characters"},
        {L"correct horse", L"correct hors", L"the two passwords differ"},
        {L"八个汉字的密码啊", L"八个汉字的密码啊", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.password).ToUtf8().GetString());
        EXPECT_EQ(COXFirstStartPassword::ReasonText(
                      COXFirstStartPassword::CheckNewPassword(row.password, row.again)),
                  row.reason);
    }
    EXPECT_EQ(COXFirstStartPassword::StoredForm(L"correct horse").ToUtf8().GetString(),
              std::string(kStoredForm));
}

}  // namespace

namespace {

// A user already copied into the application database (its PEERID): the first password reaches
// the copy as well, and the local logon takes the copy, as a logon through the server would.
TEST_F(FirstStartLogonTest, TheCopyInTheApplicationDatabaseGetsThePasswordAndIsLoggedOn) {
    UseAppDatabase();
    if (HasFatalFailure())
        return;
    Sql("UPDATE SYSUSER SET PEERID=7 WHERE USERID=1");
    sqlite3* appDb = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &appDb), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(appDb,
                     "CREATE TABLE SYSUSER(USERID INT PRIMARY KEY, UNITID INT, LOGONNAME VARCHAR(50), "
                     "LOGONPSWD VARCHAR(50), USERNAME VARCHAR(50), ENABLEFLAG INT, PEERID INT, APPID INT);"
                     "INSERT INTO SYSUSER VALUES(7, 1, 'admin', '', 'copy', 1, 1, 1);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    setenv("ORVO_ADMIN_PASSWORD", "correct horse", 1);
    ASSERT_EQ(StartWith(true), 1);
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"1");
    EXPECT_EQ(Config("SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1"), kStoredForm);
    std::string copied;
    sqlite3_exec(
        appDb, "SELECT LOGONPSWD FROM SYSUSER WHERE USERID=7",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
            return 0;
        },
        &copied, nullptr);
    sqlite3_close(appDb);
    EXPECT_EQ(copied, kStoredForm);
    EXPECT_EQ(LoggedOnUser(), 7);
    EXPECT_EQ(m_app->GetAppRunTimeParam(L"USERNAME"), L"copy");
    m_app->ExitInstance();
}

// A user registered from the user grid lives in the application database only; the start-up still
// counted the configuration database's one user and logged admin on without asking, so the new user
// could never log on and anyone starting the program was admin.
TEST_F(FirstStartLogonTest, AUserRegisteredInTheApplicationDatabaseMakesTheLogonAsk) {
    UseAppDatabase();
    if (HasFatalFailure())
        return;
    Sql("UPDATE SYSUSER SET PEERID=1, LOGONPSWD='" + std::string(kStoredForm) + "' WHERE USERID=1");
    sqlite3* appDb = nullptr;
    ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &appDb), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(appDb,
                     "CREATE TABLE SYSUSER(USERID INT PRIMARY KEY, UNITID INT, LOGONNAME VARCHAR(50), "
                     "LOGONPSWD VARCHAR(50), USERNAME VARCHAR(50), ENABLEFLAG INT, PEERID INT, APPID INT);"
                     "INSERT INTO SYSUSER VALUES(1, 1, 'admin', '3CB4E732631F47E6EB961F34554B7CDE', "
                     "'admin', 1, 1, 1);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    struct Row {
        const char* name;
        const char* sql;
        bool asks;
    } rows[] = {
        {"a disabled registered user", "INSERT INTO SYSUSER VALUES(2, 1, 'ann', 'x', 'Ann', 0, 0, 1)", false},
        {"an enabled registered user", "UPDATE SYSUSER SET ENABLEFLAG=1 WHERE USERID=2", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(sqlite3_exec(appDb, row.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(StartWith(true), 1);
        EXPECT_EQ(service.Functions(), row.asks ? std::vector<CString>{L"Act5"} : std::vector<CString>{});
        if (!row.asks) {
            EXPECT_EQ(LoggedOnUser(), 1);
        }
        m_app->ExitInstance();
    }
    sqlite3_close(appDb);
}

}  // namespace
