// A client of OrvoComSvr (a process of its own) whose MariaDB stops and starts again: the server
// answers throughout, its database does not. The database sits behind a loopback relay that the
// test switches off and on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "IceWorld.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OvComClient/services/OXSQLClient.h"
#include "common/ComSvrOnMariaDB.h"
#include "common/LoopbackRelay.h"

namespace {

constexpr char kAdminPassword[] = "outage-admin-pass";

class ServerDatabaseOutageTest : public ::testing::Test {
protected:
    void SetUp() override {
        gOXWinApp = &app;
        fresh.Open("outage");
        if (IsSkipped() || HasFatalFailure())
            return;
        relay = std::make_unique<LoopbackRelay>(MariaDB::Narrow(fresh.mysql.host), fresh.mysql.port);
        ASSERT_GT(relay->Port(), 0);
        TestServer behindRelay = fresh.mysql;
        behindRelay.host = L"127.0.0.1";
        behindRelay.port = relay->Port();
        int port = 0;
        orvo_test::StartComSvrOnMariaDB(server, folder.path() / "server", behindRelay, fresh.name,
                                        kAdminPassword, &port);
        ASSERT_FALSE(HasFatalFailure());
        COXIceSettings settings;
        settings.port = port;
        settings.connectTimeoutMs = 5000;
        settings.retryIntervals = L"0";
        network.UseSettings(settings);
        app.SetAppUserParam(L"AppDBConnMthd", L"1");
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &network);
        gIceComClient = nullptr;
        ASSERT_NO_FATAL_FAILURE(Logon());
    }
    void TearDown() override {
        SetRemoteSessionToken(L"");
        gIceComClient = nullptr;
        network.Shutdown();
        server.reset();
        relay.reset();
        gOXWinApp = nullptr;
    }

    void Logon() {
        COXObject info;
        info.SetAt(L"PAM_LOGONNAME", L"admin");
        info.SetAt(L"PAM_LOGONPSWD", CString::FromUtf8(kAdminPassword));
        info.SetAt(L"PAM_MACHINENAME", L"desk");
        info.SetAt(L"PAM_CLIENTVER", L"1.0");
        COXXMLParam document;
        document.SetStringParam(L"PAM_LOGONINFO", COXStringHelper::toString(&info));
        CString answer;
        ASSERT_EQ(network.Invoke(answer, L"GUID_POWERICESERVER", L"LogonAppServer", document.GetXML(), 0), 1);
        COXObject user;
        ASSERT_TRUE(COXXMLReturnError(answer.GetString()).IsSuccessed()) << answer.ToUtf8().GetString();
        user.FromXML(answer);
        ASSERT_FALSE(user.GetValue(L"PAM_SESSIONTOKEN").IsEmpty());
        SetRemoteSessionToken(user.GetValue(L"PAM_SESSIONTOKEN"));
    }
    // A read of the application database through the server: its one value, or "" when it failed.
    CString ReadOne() {
        COXObject row;
        CString error;
        return sql.ReadQueryRecord(L"SELECT 1 AS N", &row, 1, &error) ? row.GetValue(L"N") : CString();
    }

    ScratchFolder folder;
    PopupApp app;
    orvo_test::FreshMariaDBDatabase fresh;
    std::unique_ptr<LoopbackRelay> relay;
    std::unique_ptr<ComSvrProcess> server;
    COXIceComClient network;
    COXSQLClient sql;
};

// The server's MariaDB stopped: the client's reads got error documents, the status bar still said
// 就绪 and the lists silently kept old rows. The client now runs the act instances of its system
// parameters at the outage's start and at its end, once each, as for a database of its own, and
// answers that need no database still reach their callers as the server made them.
TEST_F(ServerDatabaseOutageTest, TheOutageOfTheServersDatabaseAndItsEndAreToldOnceEach) {
    app.sys.SetAt(L"APPDBOUTAGEACTINSTIDS", L"12401");
    app.sys.SetAt(L"APPDBREACHEDACTINSTIDS", L"40,1061");
    EXPECT_EQ(ReadOne(), L"1");
    EXPECT_TRUE(app.Posted().empty());

    relay->SetOn(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadOne(), L"");
    EXPECT_EQ(app.Posted(), std::vector<CString>{L"12401"});
    const CString kind = sql.RemoteInvoke(L"GetConnDatabaseType", L"");
    EXPECT_EQ(kind.Find(kRemoteAppDBAwayMark), -1) << kind.ToUtf8().GetString();
    COXObject result;
    result.FromXML(kind);
    EXPECT_EQ(result.GetValue(L"PAM_RESULT"), L"3");
    EXPECT_EQ(app.Posted(), std::vector<CString>{L"12401"}) << "the server's database is still away";
    EXPECT_TRUE(app.Popups().empty()) << "the server itself answered";

    relay->SetOn(true);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadOne(), L"1");
    EXPECT_EQ(app.Posted(), (std::vector<CString>{L"12401", L"40,1061"}));
}

}  // namespace
