// The permission client in process and through the loopback transport: logon, grants, the mends
// of logout and the cache, sessions on the remote road, and the same results on both roads for
// logon, checks, records and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/services/ISysUser.h"
#include "OvComClient/services/OXFileTransClient.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComClient/services/OvPowerClient.h"
#include "OvComClient/services/SysUser.h"
#include "OvComServer/RemoteWorld.h"
#include "common/AppLogCapture.h"
#include "common/FakeGuiHost.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

namespace {

// The loopback transport that keeps the actions it carried; while away it fails as a lost server does.
class CountingTransport : public COXLoopbackIceClient {
public:
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            actions.push_back(action);
        }
        if (away) {
            answer.Empty();
            return 0;
        }
        int result = COXLoopbackIceClient::Invoke(answer, service, action, params, reserved);
        std::lock_guard<std::mutex> guard(lock);
        answers.push_back(answer);
        return result;
    }
    // The reason the transport gives for its last failed call.
    CString GetLastErrorText() override { return away ? CString(L"connection refused") : CString(); }
    // Thread-safe: a desk's beat calls on its own thread.
    int CountOf(const wchar_t* action) {
        std::lock_guard<std::mutex> guard(lock);
        int count = 0;
        for (const CString& each : actions)
            count += each == action;
        return count;
    }
    std::mutex lock;
    std::vector<CString> actions;
    std::vector<CString> answers;
    bool away = false;
};

class PowerClientTest : public RemoteWorld {
protected:
    void SetUp() override {
        RemoteWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &transport);
        ResetServiceCaches();
        GetSQLClient()->GetConnDatabaseType(1);  // the process's own client stays in process
        Config(L"CREATE TABLE SYSRESTEMPL (SYSRESCODE VARCHAR(50), TABLENAME VARCHAR(50))");
        Config(L"CREATE TABLE SYSPOWER (POWERID INT, PEERID INT)");
        // Configuration powers 7 -> 30 (granted to alice), 9 -> 31, 10 -> 32 (by expression).
        Config(L"INSERT INTO SYSPOWER (POWERID, PEERID) VALUES (7, 30), (9, 31), (10, 32)");
        Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE) VALUES (30, 1, 1, 0)");
        Exec(
            L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE, ENABLEEXPRESS) VALUES "
            L"(32, 1, 2, 1, '@NOPE@')");
    }
    void TearDown() override {
        SetRemoteSessionToken(L"");
        RemoteWorld::TearDown();
    }

    void Config(const CString& sql) {
        CString error;
        ASSERT_EQ(GetSQLClient()->ExecuteSQL(sql, 0, &error, nullptr), 1) << Utf8(sql) << ": " << Utf8(error);
    }

    // Clients of the method, registered as the process's permission client.
    void MakeClients(int method) {
        app.SetAppUserParam(L"AppDBConnMthd", COXStringHelper::toString(method));
        powerClient = std::make_unique<COvPowerClient>();
        fileClient = std::make_unique<COXFileTransClient>();
        sqlClient = std::make_unique<COXSQLClient>();
        powerClient->GetConnMethod();
        fileClient->GetConnMethod();
        sqlClient->GetConnDatabaseType(1);  // reads the method
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        app.RegisterInterface(L"GUID_SYSPOWERCLIENT", powerClient.get());
        ResetServiceCaches();
    }

    CountingTransport transport;
    std::unique_ptr<COvPowerClient> powerClient;
    std::unique_ptr<COXFileTransClient> fileClient;
    std::unique_ptr<COXSQLClient> sqlClient;
};

TEST_P(PowerClientTest, EdgeCasesAndMendsInProcess) {
    MakeClients(0);
    COvPowerClient& client = *powerClient;
    CString error;
    // Before any logon: checks allow, the user operations refuse with a text, logout has nothing to do.
    EXPECT_EQ(client.CheckPower(9, nullptr), 1);
    COXObject dora =
        Row({{L"LOGONNAME", L"dora"}, {L"LOGONPSWD", L"pw7"}, {L"USERNAME", L"Dora"}, {L"ENABLEFLAG", L"1"}});
    EXPECT_EQ(client.RegisterAppUser(&dora, &error), 0);
    EXPECT_EQ(error, L"用户未登录");
    error.Empty();
    EXPECT_EQ(client.ChangeUserPassword(L"pw1", L"x", &error), 0);
    EXPECT_EQ(error, L"用户未登录");
    EXPECT_EQ(client.LogoutAppServer(&error), 1);
    EXPECT_EQ(client.GetLogonUserID(), -1);

    ASSERT_EQ(client.LogonAppServer(L"alice", L"pw1", &error), 1) << Utf8(error);
    EXPECT_EQ(client.GetLogonUserID(), 1);
    EXPECT_EQ(client.IsLogon(), 1);
    EXPECT_EQ(GetRunTimeParam(CString(L"USERID"), L""), L"1");
    EXPECT_EQ(GetRunTimeParam(CString(L"SESSIONID"), L""), L"1");
    EXPECT_EQ(GetRunTimeParam(CString(L"LOGONPSWD"), L""), L"") << "no password digest among the parameters";
    EXPECT_EQ(client.GetLogonUser()->GetLogonPswd(), L"");
    // A new password under 8 characters is refused before the server is asked; the old one stays.
    EXPECT_EQ(client.ChangeUserPassword(L"pw1", L"seven77", &error), 0);
    EXPECT_EQ(error, L"新密码至少需要 8 个字符");
    EXPECT_EQ(Rows(L"SELECT LOGONPSWD FROM SYSUSER WHERE USERID=1", {L"LOGONPSWD"}), Md5(L"pw1"));
    error.Empty();
    struct Check {
        const char* name;
        int powerId;
        int allowed;
    };
    const Check checks[] = {
        {"a granted power", 7, 1},
        {"power id 0", 0, 0},
        {"a power without a copy", 8, 0},
        {"a power without a grant", 9, 0},
        {"an SQL expression that replaces to nothing", 10, 1},
    };
    COXObject values = Row({{L"NOPE", L" "}});
    for (const Check& row : checks) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(client.CheckPower(row.powerId, &values), row.allowed);
    }
    Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE) VALUES (31, 1, 1, 0)");
    EXPECT_EQ(client.CheckPower(9, nullptr), 0) << "a refusal stays for the logon";

    // A password under 8 characters registers nobody; a registered user logs on with it as typed.
    EXPECT_EQ(client.RegisterAppUser(&dora, &error), 0);
    EXPECT_EQ(error, L"密码至少需要 8 个字符");
    EXPECT_EQ(Rows(L"SELECT LOGONNAME FROM SYSUSER WHERE LOGONNAME='dora'", {L"LOGONNAME"}), L"");
    error.Empty();
    dora.SetAt(L"LOGONPSWD", L"dora-pw77");
    ASSERT_EQ(client.RegisterAppUser(&dora, &error), 1) << Utf8(error);
    CString ignored;
    EXPECT_FALSE(dora.Lookup(L"LOGONPSWD", ignored));
    EXPECT_GT(COXStringHelper::ParseINT(dora.GetValue(L"USERID")), 2);
    ASSERT_EQ(client.LogonAppServer(L"dora", L"dora-pw77", &error), 1) << Utf8(error);
    EXPECT_EQ(client.CheckPower(7, nullptr), 0) << "alice's grant is not dora's: the cache starts anew";
    ASSERT_EQ(client.LogonAppServer(L"alice", L"pw1", &error), 1);
    EXPECT_EQ(client.CheckPower(9, nullptr), 1) << "a new logon asks again";

    // Logout releases the user: checks refuse until the next logon.
    ASSERT_EQ(client.LogoutAppServer(&error), 1) << Utf8(error);
    EXPECT_EQ(client.GetLogonUserID(), -1);
    EXPECT_EQ(client.GetLogonUser(), nullptr);
    EXPECT_EQ(client.CheckPower(7, nullptr), 0);
    EXPECT_EQ(transport.actions.size(), 0u) << "nothing went remote";
}

// A right the database could not give (a full disk fails its reads) was told as a missing one: the
// program's box said "您没有权限使用 [刷新记录列表] 功能" to the administrator. The check says why it read
// no right; a refusal read from the tables says nothing.
TEST_P(PowerClientTest, ARightThatCouldNotBeReadSaysWhy) {
    MakeClients(0);
    COvPowerClient& client = *powerClient;
    CString error;
    ASSERT_EQ(client.LogonAppServer(L"alice", L"pw1", &error), 1) << Utf8(error);
    Exec(
        L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE, ENABLEEXPRESS) VALUES "
        L"(33, 1, 2, 1, 'SELECT 1 AS PAM_POWERENABLE FROM NOSUCHTABLE')");
    Config(L"INSERT INTO SYSPOWER (POWERID, PEERID) VALUES (11, 33)");
    struct Case {
        const char* name;
        const wchar_t* breakIt;  // run on the application database first, null: nothing
        int powerId;
        int allowed;
        bool failure;
    };
    const Case cases[] = {
        {"a granted power", nullptr, 7, 1, false},
        {"a power without a grant", nullptr, 9, 0, false},
        {"a condition whose query fails", nullptr, 11, 0, true},
        {"grants that cannot be read", L"ALTER TABLE SYSUSER2POWER RENAME TO SYSUSER2POWER_GONE", 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.breakIt)
            Exec(c.breakIt);
        client.ForgetPowers();
        EXPECT_EQ(client.CheckPower(c.powerId, nullptr), c.allowed);
        EXPECT_EQ(!client.GetCheckError().IsEmpty(), c.failure) << Utf8(client.GetCheckError());
    }
    Exec(L"ALTER TABLE SYSUSER2POWER_GONE RENAME TO SYSUSER2POWER");
    client.ForgetPowers();
    EXPECT_EQ(client.CheckPower(7, nullptr), 1) << "read again once the tables answer";
    EXPECT_EQ(client.GetCheckError(), L"");
}

TEST_P(PowerClientTest, AnotherMethodCallsNothing) {
    MakeClients(2);
    CString error;
    EXPECT_EQ(powerClient->LogonAppServer(L"alice", L"pw1", &error), 0);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(transport.actions.size(), 0u);
    EXPECT_EQ(power.GetUserLogonIP(1), L"") << "the service was not asked";
}

TEST_P(PowerClientTest, RemoteLogonKeepsTheTokenAndUploadsOnlyForAnAdmin) {
    SetSysParam(L"APPPOWERVERSION", L"2.0");
    Exec(L"CREATE TABLE SYSDBVERSION (OBJECTID INT, OBJECTNAME VARCHAR(50), OBJVERSION VARCHAR(50))");
    MakeClients(1);
    CString error;
    ASSERT_EQ(powerClient->LogonAppServer(L"bob", L"pw2", &error), 1) << Utf8(error);
    EXPECT_EQ(transport.CountOf(L"BeginUpgradeAppDBPower"), 0) << "a plain user uploads nothing";
    CString token = GetRemoteSessionToken();
    EXPECT_EQ(token.GetLength(), 64);
    EXPECT_EQ(powerClient->GetLogonUser()->GetProp(L"PAM_SESSIONTOKEN"), L"");
    EXPECT_EQ(GetRunTimeParam(CString(L"PAM_SESSIONTOKEN"), L""), L"");
    EXPECT_EQ(GetRunTimeParam(CString(L"PAM_SESSIONADMIN"), L""), L"");
    for (const CString& answer : transport.answers)
        EXPECT_EQ(answer.Find(L"<LOGONPSWD>"), -1) << "no answer carries the digest";

    ASSERT_EQ(powerClient->LogoutAppServer(&error), 1) << Utf8(error);
    EXPECT_EQ(GetRemoteSessionToken(), L"");
    EXPECT_FALSE(GetRemoteSessionTable().FindSession(token, nullptr, nullptr));

    ASSERT_EQ(powerClient->LogonAppServer(L"alice", L"pw1", &error), 1) << Utf8(error);
    EXPECT_EQ(transport.CountOf(L"BeginUpgradeAppDBPower"), 1) << "an admin logon runs the upload";
    EXPECT_EQ(transport.CountOf(L"EndUpgradeAppDBPower"), 1);
}

// A logon while the communication server was away showed an empty error box.
TEST_P(PowerClientTest, ARemoteLogonWithoutAnAnswerSaysTheServerDidNotAnswer) {
    MakeClients(1);
    transport.away = true;
    CString error;
    EXPECT_EQ(powerClient->LogonAppServer(L"alice", L"pw1", &error), 0);
    EXPECT_EQ(error, L"通信服务器没有应答，无法登录: connection refused");
    EXPECT_EQ(powerClient->IsLogon(), 0);
    transport.away = false;
    ASSERT_EQ(powerClient->LogonAppServer(L"alice", L"wrong", &error), 0);
    EXPECT_EQ(error, L"登录用户不存在,用户名或密码错误") << "the server's own refusal is kept";
}

TEST_P(PowerClientTest, BothRoadsGiveTheSameResults) {
    Exec(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100))");
    metadata.AddTemplate(TemplateRow(10, L"NEWS", L"新闻", L"NEWS", {{L"AddNewPowerID", L"30"}}),
                         DictRow(L"NEWS", L"NEWSID", L"TITLE"),
                         {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 100)});
    Exec(
        L"CREATE TABLE DOCS (DOCID INT PRIMARY KEY, DATA BLOB, FPATH VARCHAR(200), FNAME VARCHAR(100), "
        L"FMODE INT, FZIP INT)");
    Exec(L"INSERT INTO DOCS (DOCID) VALUES (1), (2)");
    metadata.AddTemplate(TemplateRow(20, L"DOCS", L"文档", L"DOCS"), DictRow(L"DOCS", L"DOCID", L"FNAME"),
                         {Field(1, L"DOCID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"DATA", 5, 0),
                          Field(3, L"FPATH", 0, 200), Field(4, L"FNAME", 0, 100), Field(5, L"FMODE", 2, 0),
                          Field(6, L"FZIP", 2, 0)});
    power.EnablePower(1);
    const std::string bytes("file\0bytes", 10);
    std::vector<CString> results;
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        MakeClients(method);
        ISQLClient* records = method == 0 ? GetSQLClient() : sqlClient.get();
        CString error;
        CString result;
        result +=
            COXStringHelper::toString(powerClient->LogonAppServer(L"alice", L"pw1", &error)) + L"|" + error;
        result += L"|" + COXStringHelper::toString(powerClient->CheckPower(7, nullptr));
        result += L"|" + COXStringHelper::toString(powerClient->CheckPower(9, nullptr));

        COXObject record = Row({{L"TITLE", method ? L"remote" : L"local"}});
        int key = 0;
        int code = -1;
        result += L"|" + COXStringHelper::toString(
                             records->AddNewResTableRecord(10, &key, &record, 1, 0, &error, &code));
        COXObject read;
        result += L"|" + COXStringHelper::toString(records->ReadResTableRecord(10, key, 1, 0, &read, &error));
        EXPECT_EQ(read.GetValue(L"TITLE"), record.GetValue(L"TITLE"));

        const CString local = PathCombine(GetAppFolder(), L"appdat/upload.bin");
        PutBytesMakingFolders(local, bytes);
        FILETRANSINFO item;
        item.ResID = 20;
        item.ResInstID = 1 + method;
        item.BlobDataField = L"DATA";
        item.SavePathField = L"FPATH";
        item.FileNameField = L"FNAME";
        item.SaveModeField = L"FMODE";
        item.CompactFlagField = L"FZIP";
        item.SaveMode = 1;
        item.LocalPath = local;
        item.FileName = L"upload.bin";
        result += L"|" + COXStringHelper::toString(fileClient->SaveFileToDatabase(&item, &error, 0, nullptr));
        FILETRANSINFO fetched = item;
        fetched.LocalPath = PathCombine(GetAppFolder(), L"appdat/fetched.bin");
        result +=
            L"|" + COXStringHelper::toString(fileClient->LoadFileFromDatabase(&fetched, &error, 0, nullptr));
        EXPECT_EQ(TakeBytes(fetched.LocalPath), bytes) << Utf8(error);
        result += L"|" + COXStringHelper::toString(powerClient->LogoutAppServer(&error));
        results.push_back(result);
    }
    EXPECT_EQ(results[0], L"1||1|0|1|1|1|1|1");
    EXPECT_EQ(results[1], results[0]);
}

// Only server administrators upload the permission tables, so a gatherer's configuration has no
// copy key (PEERID) for its powers and every act was refused through the server. The remote client
// names such a power by its code, and the server answers the session user's grant of it.
TEST_P(PowerClientTest, ARemoteGathererWithoutCopyKeysIsCheckedByThePowersCode) {
    Config(L"ALTER TABLE SYSPOWER ADD POWERCODE VARCHAR(50)");
    Config(
        L"INSERT INTO SYSPOWER (POWERID, PEERID, POWERCODE) VALUES (11, 0, 'POW_GATHER'), (12, 0, "
        L"'POW_USERS')");
    Exec(L"ALTER TABLE SYSPOWER ADD POWERCODE VARCHAR(50)");
    Exec(
        L"INSERT INTO SYSPOWER (POWERID, POWERTYPE, POWERCODE) VALUES (40, 0, 'POW_GATHER'), (41, 3, "
        L"'POW_USERS')");
    Exec(L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE) VALUES (40, 2, 1, 0)");
    MakeClients(1);
    CString error;
    ASSERT_EQ(powerClient->LogonAppServer(L"bob", L"pw2", &error), 1) << Utf8(error);
    EXPECT_EQ(powerClient->CheckPower(11, nullptr), 1) << "the gatherer's own grant";
    EXPECT_EQ(powerClient->CheckPower(12, nullptr), 0) << "a power the gatherer is not granted";
    ASSERT_EQ(powerClient->LogoutAppServer(&error), 1) << Utf8(error);
}

// The server keeps a remote logon's desk while its session is used: the client tells the session
// once a minute until its logoff. Before, a client that sat still told nothing.
TEST_P(PowerClientTest, ARemoteLogonTellsItsSessionOnceAMinute) {
    MakeClients(1);
    CString error;
    ASSERT_EQ(powerClient->LogonAppServer(L"bob", L"pw2", &error), 1) << Utf8(error);
    EXPECT_EQ(transport.CountOf(L"BeatAppSession"), 0) << "not before a minute";
    clock.Advance(std::chrono::minutes(1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (transport.CountOf(L"BeatAppSession") == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(powerClient->LogoutAppServer(&error), 1) << Utf8(error);
    ASSERT_EQ(transport.CountOf(L"BeatAppSession"), 1);
    std::lock_guard<std::mutex> guard(transport.lock);
    const auto beat =
        std::find(transport.actions.begin(), transport.actions.end(), CString(L"BeatAppSession"));
    const CString answer = transport.answers[static_cast<size_t>(beat - transport.actions.begin())];
    EXPECT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed()) << Utf8(answer);
}

// A right asked while the server was away was kept as refused until the program restarted.
TEST_P(PowerClientTest, ARightAskedWhileTheServerIsAwayIsAskedAgain) {
    MakeClients(1);
    CString error;
    ASSERT_EQ(powerClient->LogonAppServer(L"alice", L"pw1", &error), 1) << Utf8(error);
    transport.away = true;
    EXPECT_EQ(powerClient->CheckPower(7, nullptr), 0);
    transport.away = false;
    EXPECT_EQ(powerClient->CheckPower(7, nullptr), 1) << "asked again once the server is back";
    EXPECT_EQ(powerClient->CheckPower(9, nullptr), 0) << "a power alice is not granted";
    const int asked = transport.CountOf(L"GetPower");
    EXPECT_EQ(powerClient->CheckPower(7, nullptr), 1);
    EXPECT_EQ(powerClient->CheckPower(9, nullptr), 0);
    EXPECT_EQ(transport.CountOf(L"GetPower"), asked) << "the server's answers are kept";
    ASSERT_EQ(powerClient->LogoutAppServer(&error), 1) << Utf8(error);
}

// A database without SYSUSERDESK (not upgraded) keeps no desks of remote sessions: the server wrote
// none, but its statements failed and filled its log at every logon, logoff and beat.
TEST_P(PowerClientTest, AServerOnADatabaseWithoutDesksLogsNoDesk) {
    ScratchFolder store;
    CRemoteSessionTable& sessions = GetRemoteSessionTable();
    AppLogCapture log;
    CString error;
    ASSERT_EQ(sessions.OpenStore(FromFsPath(store.path() / "remotesessions.db"), &error), 1) << Utf8(error);
    const CString bob = Token(L"bob", L"pw2");
    ASSERT_FALSE(bob.IsEmpty());
    EXPECT_EQ(ErrorText(CallAs(bob, L"GUID_POWERICESERVER", L"LogoutAppServer", {})), L"");
    sessions.CloseAllSessions();
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("desk"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(SQLite, PowerClientTest, ::testing::Values(Engine::SQLite), EngineName);

// Two desktop programs on one application database, each with its permission client in process: a
// right the other program changes there applies from this program's next action. Before, the
// first answer was kept until the program started again.
class SharedDatabaseRightsTest : public PowerClientTest {
protected:
    class Service : public CObject, public IActInvokeBase {
    public:
        CString ActInvoke(const wchar_t* function, const wchar_t*) override {
            ran.push_back(function);
            return L"done";
        }
        std::vector<CString> ran;
    };

    void SetUp() override {
        PowerClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&host);
        app.RegisterInterface(L"GUID_RIGHTSSERVICE", &service);
        COXObject actRow;
        actRow.SetAt(L"InterfaceName", L"GUID_RIGHTSSERVICE");
        actRow.SetAt(L"FunName", L"Publish");
        act.InitProps(&actRow);
        COXObject instRow;
        instRow.SetParamValue(L"ActInsID", 5);
        instRow.SetAt(L"Instname", L"发布");
        instRow.SetParamValue(L"PowerID", 7);
        inst.InitProps(&instRow);
        inst.SetSysAct(&act);
        metadata.actInsts[5] = &inst;
    }
    void TearDown() override {
        metadata.actInsts.erase(5);
        PowerClientTest::TearDown();
    }

    // The other program's statement, on a connection of its own.
    void OtherProgram(const CString& sql) { ASSERT_EQ(RunOn(info, sql), L"") << Utf8(sql); }

    FakeGuiHost host;
    Service service;
    CSysAct act;
    CSysActInst inst;
};

TEST_P(SharedDatabaseRightsTest, ARightChangedByAnotherProgramAppliesAtTheNextAction) {
    MakeClients(0);
    CString error;
    ASSERT_EQ(powerClient->LogonAppServer(L"alice", L"pw1", &error), 1) << Utf8(error);
    struct Step {
        const char* change;
        const wchar_t* sql;  // the other program's change; null: none
        bool runs;
    } steps[] = {
        {"granted", nullptr, true},
        {"taken away", L"DELETE FROM SYSUSER2POWER WHERE POWERID=30 AND USERID=1", false},
        {"given back",
         L"INSERT INTO SYSUSER2POWER (POWERID, USERID, AVAILABLE, EXPRESSTYPE) VALUES (30, 1, 1, 0)", true},
        {"given back only where the record says so",
         L"UPDATE SYSUSER2POWER SET AVAILABLE=2, EXPRESSTYPE=0, ENABLEEXPRESS='1=2' WHERE POWERID=30", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        if (step.sql)
            OtherProgram(step.sql);
        service.ran.clear();
        const size_t boxes = host.Boxes().size();
        EXPECT_EQ(app.ActInvoke(5, L"<ROOT/>"), CString(step.runs ? L"done" : L""));
        EXPECT_EQ(service.ran.size(), step.runs ? 1u : 0u);
        EXPECT_EQ(host.Boxes().size(), boxes + (step.runs ? 0 : 1)) << "a refusal says so";
    }
    ASSERT_EQ(powerClient->LogoutAppServer(&error), 1) << Utf8(error);
}

// With the application database away (here: the grants' table unreadable) every action, the record
// pages' timed refresh too, said "您没有权限使用 [...] 功能" in a box, to the administrator as well: a
// right that could not be read was taken for one refused. It is not run, no box, and the log says
// why; once the table reads again the action runs.
TEST_P(SharedDatabaseRightsTest, ARightThatCannotBeReadIsNoRefusalBox) {
    MakeClients(0);
    CString error;
    ASSERT_EQ(powerClient->LogonAppServer(L"alice", L"pw1", &error), 1) << Utf8(error);
    struct Step {
        const char* state;
        const wchar_t* sql;
        bool runs;
        const char* logged;  // the start of the warning; null: none
    } steps[] = {
        {"away", L"ALTER TABLE SYSUSER2POWER RENAME TO SYSUSER2POWERAWAY", false,
         "WARN\t[发布]: the right cannot be read, not run: "},
        {"back", L"ALTER TABLE SYSUSER2POWERAWAY RENAME TO SYSUSER2POWER", true, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        OtherProgram(step.sql);
        service.ran.clear();
        const size_t boxes = host.Boxes().size();
        AppLogCapture log(1);
        EXPECT_EQ(app.ActInvoke(5, L"<ROOT/>"), CString(step.runs ? L"done" : L""));
        EXPECT_EQ(service.ran.size(), step.runs ? 1u : 0u);
        EXPECT_EQ(host.Boxes().size(), boxes) << "no refusal box";
        const std::vector<std::string> lines = log.Lines();
        if (step.logged) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(step.logged, 0) == 0;
            })) << (lines.empty() ? std::string("no log line") : lines.back());
        }
        EXPECT_EQ(powerClient->GetCheckError().IsEmpty(), step.runs);
    }
    ASSERT_EQ(powerClient->LogoutAppServer(&error), 1) << Utf8(error);
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedDatabaseRightsTest,
                         ::testing::Values(Engine::SQLite, Engine::MariaDB), EngineName);

// Desks of programs in process on one application database, two in this process by their keys.
// Two desks of one user shared the user's on-line mark: the first to log out cleared it while the
// other still worked. A killed program left its user on line for good.
class UserDeskTest : public PowerClientTest {
protected:
    void SetUp() override {
        PowerClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(
            L"CREATE TABLE SYSUSERDESK (DESKKEY VARCHAR(50) PRIMARY KEY, USERID INT, BEATTIME VARCHAR(30), "
            L"SESSIONID INT)");
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
    }
    // A program's permission client at the desk of the key.
    static std::unique_ptr<COvPowerClient> Desk(const wchar_t* key) {
        auto client = std::make_unique<COvPowerClient>();
        client->GetConnMethod();
        client->SetDeskCode(key);
        return client;
    }
    CString Marks() { return Rows(L"SELECT ONLINEFLAG FROM SYSUSER ORDER BY USERID", {L"ONLINEFLAG"}); }
    CString Desks() {
        return Rows(L"SELECT DESKKEY, USERID FROM SYSUSERDESK ORDER BY DESKKEY", {L"DESKKEY", L"USERID"});
    }
    void LogOn(COvPowerClient& desk, const wchar_t* name, const wchar_t* password) {
        CString error;
        ASSERT_EQ(desk.LogonAppServer(name, password, &error), 1) << Utf8(error);
    }
    void LogOut(COvPowerClient& desk) {
        CString error;
        ASSERT_EQ(desk.LogoutAppServer(&error), 1) << Utf8(error);
    }
};

TEST_P(UserDeskTest, AUserStaysOnLineWhileAnyOfItsDesksWorks) {
    std::unique_ptr<COvPowerClient> first = Desk(L"desk-a");
    std::unique_ptr<COvPowerClient> second = Desk(L"desk-b");
    struct Step {
        const char* name;
        std::function<void()> act;
        const wchar_t* marks;  // alice's and bob's
        const wchar_t* desks;
    } steps[] = {
        {"alice at the first desk", [&] { LogOn(*first, L"alice", L"pw1"); }, L"1;", L"desk-a|1"},
        {"and at the second", [&] { LogOn(*second, L"alice", L"pw1"); }, L"1;", L"desk-a|1;desk-b|1"},
        {"the first logs out", [&] { LogOut(*first); }, L"1;", L"desk-b|1"},
        {"the last logs out", [&] { LogOut(*second); }, L"0;", L""},
        {"bob at the first desk", [&] { LogOn(*first, L"bob", L"pw2"); }, L"0;1", L"desk-a|2"},
        {"alice at the second", [&] { LogOn(*second, L"alice", L"pw1"); }, L"1;1", L"desk-a|2;desk-b|1"},
        {"bob logs out", [&] { LogOut(*first); }, L"1;0", L"desk-b|1"},
        {"alice logs out", [&] { LogOut(*second); }, L"0;0", L""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(Marks(), CString(step.marks));
        EXPECT_EQ(Desks(), CString(step.desks));
    }
}

// A killed program (its client gone without a logout) left its user on line. The next entry at its
// own desk ends its row at once; another desk's entry, or its beat, ends it once untold for ten
// minutes, and a user still at another desk stays on line.
TEST_P(UserDeskTest, AKilledProgramsUserGoesOffLine) {
    struct Case {
        const char* name;
        const wchar_t* nextDesk;  // where alice logs on after bob's program was killed
        int minutes;              // after the kill
        const wchar_t* marks;     // alice's and bob's after
        const wchar_t* desks;
    } cases[] = {
        {"at the killed desk at once", L"desk-a", 0, L"1;0", L"desk-a|1"},
        {"at another desk at once", L"desk-b", 0, L"1;1", L"desk-a|2;desk-b|1"},
        {"at another desk within ten minutes", L"desk-b", 9, L"1;1", L"desk-a|2;desk-b|1"},
        {"at another desk after ten minutes", L"desk-b", 11, L"1;0", L"desk-b|1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Exec(L"DELETE FROM SYSUSERDESK");
        Exec(L"UPDATE SYSUSER SET ONLINEFLAG=0");
        std::unique_ptr<COvPowerClient> killed = Desk(L"desk-a");
        LogOn(*killed, L"bob", L"pw2");
        killed.reset();
        ASSERT_EQ(Marks(), L"0;1");
        clock.Advance(std::chrono::minutes(row.minutes));
        std::unique_ptr<COvPowerClient> next = Desk(row.nextDesk);
        LogOn(*next, L"alice", L"pw1");
        EXPECT_EQ(Marks(), CString(row.marks));
        EXPECT_EQ(Desks(), CString(row.desks));
        LogOut(*next);
    }
}

// The beat tells the desk once a minute, ends the desks of programs gone and writes back a desk
// another program took for gone. Each step moves the clock; the beat thread's writes are waited for.
TEST_P(UserDeskTest, TheBeatTellsTheDeskAndEndsTheDesksOfProgramsGone) {
    std::unique_ptr<COvPowerClient> killed = Desk(L"desk-a");
    LogOn(*killed, L"bob", L"pw2");
    killed.reset();
    std::unique_ptr<COvPowerClient> working = Desk(L"desk-b");
    LogOn(*working, L"alice", L"pw1");
    auto waitFor = [&](const CString& marks, const CString& desks) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((Marks() != marks || Desks() != desks) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(Marks(), marks);
        EXPECT_EQ(Desks(), desks);
    };
    const CString told = L"SELECT BEATTIME FROM SYSUSERDESK WHERE DESKKEY='desk-b'";
    clock.Advance(std::chrono::minutes(6));
    waitFor(L"1;1", L"desk-a|2;desk-b|1");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Scalar(told) != L"2012-03-02T14:09:07Z" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Scalar(told), L"2012-03-02T14:09:07Z") << "told once a minute";
    clock.Advance(std::chrono::minutes(5));
    waitFor(L"1;0", L"desk-b|1");
    // Taken for gone by another program: the desk and the mark come back.
    Exec(L"DELETE FROM SYSUSERDESK");
    Exec(L"UPDATE SYSUSER SET ONLINEFLAG=0");
    clock.Advance(std::chrono::minutes(1));
    waitFor(L"1;0", L"desk-b|1");
    LogOut(*working);
    EXPECT_EQ(Marks(), L"0;0");
}

// Ending the desk of a program gone cleared its user's mark although the user was logged on
// through the service elsewhere (a remote session): now the desk's own session is closed with it,
// and the mark stays while the user has another open session.
TEST_P(UserDeskTest, TheDeskOfAProgramGoneLeavesAUserInAnotherSessionOnLine) {
    power.EnableDataLog(1);
    struct Case {
        const char* name;
        bool remote;              // bob logged on remotely too
        const wchar_t* nextDesk;  // where alice logs on after bob's program was killed
        int minutes;              // after the kill
        const wchar_t* marks;     // alice's and bob's after
    } cases[] = {
        {"no other session, at another desk", false, L"desk-b", 11, L"1;0"},
        {"no other session, at the killed desk", false, L"desk-a", 0, L"1;0"},
        {"a remote session, at another desk", true, L"desk-b", 11, L"1;1"},
        {"a remote session, at the killed desk", true, L"desk-a", 0, L"1;1"},
    };
    const CString bobsSessions =
        L"SELECT CLIENTIP, CASE WHEN LOGOUTTIME IS NULL OR LOGOUTTIME='' THEN 'open' ELSE 'closed' END AS "
        L"STATE "
        L"FROM SYSSESSION WHERE USERID=2 ORDER BY SESSIONID";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Exec(L"DELETE FROM SYSUSERDESK");
        Exec(L"DELETE FROM SYSSESSION");
        Exec(L"UPDATE SYSUSER SET ONLINEFLAG=0");
        std::unique_ptr<COvPowerClient> killed = Desk(L"desk-a");
        LogOn(*killed, L"bob", L"pw2");
        killed.reset();
        if (row.remote) {
            ASSERT_FALSE(Token(L"bob", L"pw2").IsEmpty());
        }
        const CString machine = Scalar(L"SELECT CLIENTIP FROM SYSSESSION WHERE USERID=2 ORDER BY SESSIONID");
        clock.Advance(std::chrono::minutes(row.minutes));
        std::unique_ptr<COvPowerClient> next = Desk(row.nextDesk);
        LogOn(*next, L"alice", L"pw1");
        EXPECT_EQ(Marks(), CString(row.marks));
        EXPECT_EQ(Desks(), CString(row.nextDesk) + L"|1");
        EXPECT_EQ(Rows(bobsSessions, {L"CLIENTIP", L"STATE"}),
                  machine + L"|closed" + (row.remote ? L";10.0.0.1|open" : L""))
            << "the killed desk's session is closed, the remote one stays";
        LogOut(*next);
        GetRemoteSessionTable().CloseAllSessions();
    }
}

// A desk whose row went stale (its machine slept) while the user logged out at another desk, or
// while another program ended the desks of programs gone, lost the mark for good: its next beat
// told the row but left the mark cleared.
TEST_P(UserDeskTest, TheBeatOfADeskThatSleptSetsTheMarkAgain) {
    std::unique_ptr<COvPowerClient> slept = Desk(L"desk-a");
    std::unique_ptr<COvPowerClient> other = Desk(L"desk-b");
    LogOn(*slept, L"alice", L"pw1");
    LogOn(*other, L"alice", L"pw1");
    const CString stale = OXProgramBeat::TimeText(OXProgramBeat::NowSeconds() - 11 * 60);
    Exec(L"UPDATE SYSUSERDESK SET BEATTIME='" + stale + L"' WHERE DESKKEY='desk-a'");
    LogOut(*other);
    ASSERT_EQ(Marks(), L"0;") << "no fresh desk named alice at the logout";
    clock.Advance(std::chrono::minutes(1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Marks() != L"1;" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Marks(), L"1;");
    EXPECT_EQ(Desks(), L"desk-a|1");
    LogOut(*slept);
    EXPECT_EQ(Marks(), L"0;");
}

// The desks the server keeps for remote sessions (the transport's server running: the store open),
// the table's clock the beat's. A client that never beat (an older one) lost its desk, and its user
// went off line, when it made no call for twelve minutes; a client's beat kept its session from the
// idle close for good.
TEST_P(UserDeskTest, TheServerTellsTheDeskOfASessionWhileItsClientBeatsOrNeverBeat) {
    ScratchFolder store;
    SetSysParam(L"RMTSESSIONIDLEHOURS", L"1");
    CRemoteSessionTable& sessions = GetRemoteSessionTable();
    sessions.SetClock([] { return static_cast<int64_t>(OXProgramBeat::NowSeconds()); });
    CString error;
    ASSERT_EQ(sessions.OpenStore(FromFsPath(store.path() / "remotesessions.db"), &error), 1) << Utf8(error);
    const CString older = Token(L"alice", L"pw1");
    const CString beating = Token(L"bob", L"pw2");
    ASSERT_FALSE(older.IsEmpty());
    ASSERT_FALSE(beating.IsEmpty());
    auto beat = [&] { return ErrorText(CallAs(beating, L"GUID_POWERICESERVER", L"BeatAppSession", {})); };
    const CString told = L"SELECT USERID, BEATTIME FROM SYSUSERDESK ORDER BY USERID";
    auto waitFor = [&](const CString& desks) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Rows(told, {L"USERID", L"BEATTIME"}) != desks && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(Rows(told, {L"USERID", L"BEATTIME"}), desks);
    };
    auto now = [] { return OXProgramBeat::TimeText(OXProgramBeat::NowSeconds()); };
    const CString start = now();
    EXPECT_EQ(beat(), L"");
    clock.Advance(std::chrono::minutes(5));
    waitFor(L"1|" + now() + L";2|" + start);  // the beat five minutes back is no beat now
    EXPECT_EQ(Marks(), L"1;1");
    EXPECT_EQ(beat(), L"");
    clock.Advance(std::chrono::minutes(1));
    waitFor(L"1|" + now() + L";2|" + now());

    // Beats alone: the session is closed as idle an hour after its last call.
    clock.Advance(std::chrono::minutes(30));
    EXPECT_EQ(beat(), L"");
    clock.Advance(std::chrono::minutes(30));
    EXPECT_EQ(beat(), kNoSession);
    sessions.CloseAllSessions();
    sessions.SetClock([] { return static_cast<int64_t>(std::time(nullptr)); });
}

// An older client (one that never beats) kept its desk while its session was open only until the
// server started again: the stored session then counted as beating, so the user of a program still
// running went off line twelve minutes later. Whether a client beats is kept with its session.
// The beat thread took its first beat's time when it started to run, not when the store's beat ran:
// started late (a busy machine) after a minute had gone by, it told nobody for a minute more.
TEST_P(UserDeskTest, AnOlderClientsDeskIsToldAfterTheServerStartsAgain) {
    ScratchFolder store;
    CRemoteSessionTable& sessions = GetRemoteSessionTable();
    sessions.SetClock([] { return static_cast<int64_t>(OXProgramBeat::NowSeconds()); });
    const CString path = FromFsPath(store.path() / "remotesessions.db");
    CString error;
    ASSERT_EQ(sessions.OpenStore(path, &error), 1) << Utf8(error);
    const CString older = Token(L"alice", L"pw1");
    const CString beating = Token(L"bob", L"pw2");
    ASSERT_FALSE(older.IsEmpty());
    ASSERT_FALSE(beating.IsEmpty());
    auto beat = [&] { return ErrorText(CallAs(beating, L"GUID_POWERICESERVER", L"BeatAppSession", {})); };
    EXPECT_EQ(beat(), L"");
    // The server stops and starts again. The older client makes no call for thirteen minutes while
    // the other one beats; each minute waits (bounded) for the beat thread to tell both desks.
    sessions.CloseAllSessions();
    ASSERT_EQ(sessions.OpenStore(path, &error), 1) << Utf8(error);
    const CString told = L"SELECT USERID, BEATTIME FROM SYSUSERDESK ORDER BY USERID";
    for (int minute = 0; minute < 13; ++minute) {
        SCOPED_TRACE(minute);
        EXPECT_EQ(beat(), L"");
        clock.Advance(std::chrono::minutes(1));
        const CString now = OXProgramBeat::TimeText(OXProgramBeat::NowSeconds());
        const CString both = L"1|" + now + L";2|" + now;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Rows(told, {L"USERID", L"BEATTIME"}) != both && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(Rows(told, {L"USERID", L"BEATTIME"}), both);
    }
    EXPECT_EQ(Marks(), L"1;1");
    sessions.CloseAllSessions();
    sessions.SetClock([] { return static_cast<int64_t>(std::time(nullptr)); });
}

INSTANTIATE_TEST_SUITE_P(Engines, UserDeskTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

// The logged-on user is read at once by every thread that asks for the user id (the SQL client on
// the crawler's threads). Reading a name the user's row lacks added it to the shared bag: the map
// changed while other threads looked names up in it.
TEST(SysUserTest, ReadingANameTheRowLacksLeavesTheBagAsItWas) {
    CSysUser user;
    COXObject row;
    row.SetAt(L"USERID", L"7");
    row.SetAt(L"LOGONNAME", L"alice");
    user.InitProps(&row);
    std::vector<std::thread> readers;
    for (int thread = 0; thread < 4; ++thread)
        readers.emplace_back([&user, thread] {
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(user.GetUserID(), 7);
                EXPECT_EQ(user.GetUnitID(), 0);
                EXPECT_EQ(user.GetUserName(), L"");
                CString name;
                name.Format(L"ASKED%d_%d", thread, i);
                EXPECT_EQ(user.GetProp(name), L"");
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    CString value;
    for (const wchar_t* absent : {L"UNITID", L"USERNAME", L"ASKED0_0", L"ASKED3_49"}) {
        SCOPED_TRACE(Utf8(absent));
        EXPECT_FALSE(user.GetProps()->Lookup(absent, value));
    }
    EXPECT_EQ(user.GetLogonName(), L"alice");
    // A name set afterwards reads back.
    user.SetProp(L"UnitID", L"3");
    EXPECT_EQ(user.GetUnitID(), 3);
}

}  // namespace
