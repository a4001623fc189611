// Two users at two desks on one application database: a MariaDB database of the test's own,
// OrvoComSvr as a process of its own in front of it (the shipped configuration, the administrator
// "admin") and two sessions of admin, first and second, over the real transport on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IceWorld.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OvComClient/services/OXSQLClient.h"
#include "common/ComSvrOnMariaDB.h"
#include "common/ComSvrProcess.h"
#include "common/ComSvrSeed.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"

// Gives each test a running server with a fresh database behind it, and removes both afterwards.
// SetUp makes the database, starts the server on it, and points the client transport at the port
// the server reported before logging on twice. Tests then reach the server through Call or sql,
// and look at or change stored rows through db, which bypasses the server. The session token and
// the global client pointers are process-wide, so TearDown clears them for the next test.
inline constexpr char kSharedAdminPassword[] = "shared-admin-pass";

class SharedServerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        gOXWinApp = &app;
        std::string reason;
        const int found = TestServer::Find(mysql, reason);
        // Zero skips the test, while any other result but 1 fails it with the reason.
        if (found == 0)
            GTEST_SKIP() << reason;
        ASSERT_EQ(found, 1) << reason;
        const std::string home = MariaDB::Narrow(mysql.database);
        ASSERT_TRUE(admin.Connect(mysql, home));
        // The process id keeps test processes running side by side on one database server apart:
        // home "orvo" and pid 812 give "orvo_812_shared".
        database = home + "_" + std::to_string(getpid()) + "_shared";
        ASSERT_TRUE(admin.Run("DROP DATABASE IF EXISTS " + database));
        ASSERT_TRUE(admin.Run("CREATE DATABASE " + database + " CHARACTER SET utf8mb4"));

        int port = 0;
        orvo_test::StartComSvrOnMariaDB(server, folder.path() / "server", mysql, database,
                                        kSharedAdminPassword, &port);
        // A fatal assertion inside a called function returns only from that function, so SetUp has
        // to check for it here.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(db.Connect(mysql, database));

        COXIceSettings settings;
        settings.port = port;
        settings.connectTimeoutMs = 5000;
        settings.retryIntervals = L"0";
        network.UseSettings(settings);
        // Two users at two desks: two sessions.
        first = Logon();
        second = Logon();
        ASSERT_FALSE(first.IsEmpty());
        ASSERT_FALSE(second.IsEmpty());
        ASSERT_NE(first, second);
        app.SetAppUserParam(L"AppDBConnMthd", L"1");
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &network);
        gIceComClient = nullptr;
    }
    void TearDown() override {
        SetRemoteSessionToken(L"");
        gIceComClient = nullptr;
        network.Shutdown();
        server.reset();
        // GoogleTest runs TearDown even after a skipped or failed SetUp; the name is still empty
        // if SetUp stopped before choosing it, and then there is nothing to drop.
        if (!database.empty() && admin.Connect(mysql, MariaDB::Narrow(mysql.database)))
            admin.Run("DROP DATABASE IF EXISTS " + database);
        gOXWinApp = nullptr;
    }

    CString Call(const wchar_t* service, const wchar_t* action, COXXMLParam& document) {
        CString answer;
        network.Invoke(answer, service, action, document.GetXML(), 0);
        return answer;
    }
    CString Logon() {
        COXObject info;
        info.SetAt(L"PAM_LOGONNAME", L"admin");
        info.SetAt(L"PAM_LOGONPSWD", CString::FromUtf8(kSharedAdminPassword));
        info.SetAt(L"PAM_MACHINENAME", L"desk");
        info.SetAt(L"PAM_CLIENTVER", L"1.0");
        COXXMLParam document;
        document.SetStringParam(L"PAM_LOGONINFO", COXStringHelper::toString(&info));
        const CString answer = Call(L"GUID_POWERICESERVER", L"LogonAppServer", document);
        COXObject user;
        if (COXXMLReturnError(answer.GetString()).IsSuccessed())
            user.FromXML(answer);
        // ASSERT cannot be used in a function that returns a value, so a failed logon is recorded
        // here and the empty token stops SetUp.
        EXPECT_FALSE(user.GetValue(L"PAM_SESSIONTOKEN").IsEmpty()) << answer.ToUtf8().GetString();
        return user.GetValue(L"PAM_SESSIONTOKEN");
    }

    ScratchFolder folder;
    PopupApp app;
    TestServer mysql;
    MariaDB admin;
    MariaDB db;
    std::string database;
    std::unique_ptr<ComSvrProcess> server;
    COXIceComClient network;
    COXSQLClient sql;
    CString first;
    CString second;
};
