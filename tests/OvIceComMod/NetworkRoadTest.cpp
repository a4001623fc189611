// The remote dispatchers of the communication server reached over the network: the SQL client in
// remote mode ("AppDBConnMthd" 1) and the permission dispatcher behind the Ice transport on
// 127.0.0.1, with the real SQL service over SQLite in the same process.
#include <gtest/gtest.h>

#include "IceWorld.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComServer/RemoteWorld.h"

namespace {

class NetworkRoad : public RemoteWorld {
protected:
    void SetUp() override {
        RemoteWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        COXIceSettings settings;
        settings.port = 0;
        server.UseSettings(settings);
        CString error;
        ASSERT_EQ(server.StartServer(&error), 1) << error.ToUtf8().GetString();
        settings.port = EndpointPort(server.GetEndpoints());
        network.UseSettings(settings);
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &network);
        gIceComClient = nullptr;
    }
    void TearDown() override {
        SetRemoteSessionToken(L"");
        network.Shutdown();
        server.StopServer();
        RemoteWorld::TearDown();
    }

    // The answer of the action through the network.
    CString NetCall(const wchar_t* service, const wchar_t* action, const Params& params) {
        CString answer;
        network.Invoke(answer, service, action, Document(params), 0);
        return answer;
    }
    CString NetLogon(const wchar_t* name, const wchar_t* password) {
        COXObject info = Row({{L"PAM_LOGONNAME", name},
                              {L"PAM_LOGONPSWD", password},
                              {L"PAM_MACHINEIP", L"10.0.0.1"},
                              {L"PAM_MACHINENAME", L"desk"},
                              {L"PAM_CLIENTVER", L"1.0"}});
        return NetCall(L"GUID_POWERICESERVER", L"LogonAppServer",
                       {{L"PAM_LOGONINFO", COXStringHelper::toString(&info)}});
    }
    static CString TokenOf(const CString& answer) {
        COXObject user;
        if (ErrorText(answer).IsEmpty())
            user.FromXML(answer);
        return user.GetValue(L"PAM_SESSIONTOKEN");
    }

    COXIceComServer server;
    COXIceComClient network;
};

// Bound values travel with the statement: a filtered list, a filtered record and a bound update
// read and write through the network as on a local database.
TEST_P(NetworkRoad, BoundValuesTravelWithTheStatement) {
    Exec(L"CREATE TABLE NEWSX (ID INT, TITLE VARCHAR(100))");
    Exec(L"INSERT INTO NEWSX VALUES (1, 'O''Brien 报道 \U0001F600')");
    Exec(L"INSERT INTO NEWSX VALUES (2, 'other')");
    CString token = TokenOf(NetLogon(L"alice", L"pw1"));
    ASSERT_FALSE(token.IsEmpty());
    SetRemoteSessionToken(token);
    app.SetAppUserParam(L"AppDBConnMthd", L"1");
    COXSQLClient sql;

    CStringArray filter;
    filter.Add(L"O'Brien 报道 \U0001F600");
    COXRecordSet rows;
    CString error;
    ASSERT_EQ(sql.ReadQueryRecords(L"SELECT ID, TITLE FROM NEWSX WHERE TITLE = ?", filter, &rows, 1, &error),
              1)
        << error.ToUtf8().GetString();
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.GetAt(0)->GetValue(L"ID"), L"1");

    CStringArray update;
    update.Add(L"'; DROP TABLE NEWSX; --");
    update.Add(L"2");
    int affected = 0;
    ASSERT_EQ(sql.ExecuteSQL(L"UPDATE NEWSX SET TITLE = ? WHERE ID = ?", update, 1, &error, &affected), 1)
        << error.ToUtf8().GetString();
    EXPECT_EQ(affected, 1);

    CStringArray id;
    id.Add(L"2");
    COXObject record;
    ASSERT_EQ(sql.ReadQueryRecord(L"SELECT TITLE FROM NEWSX WHERE ID = ?", id, &record, 1, &error), 1);
    EXPECT_EQ(record.GetValue(L"TITLE"), L"'; DROP TABLE NEWSX; --");

    // A count that does not match the values sent is refused by the dispatcher.
    CStringArray two;
    two.Add(L"a");
    two.Add(L"b");
    COXXMLParam forged;
    forged.SetStringParam(L"SQL", L"SELECT ID FROM NEWSX WHERE TITLE = ?");
    forged.SetStringArrayParam(L"PAM_SQLVALUES", &two);
    forged.SetIntParam(L"PAM_SQLVALUECOUNT", 1);
    forged.SetStringParam(L"PAM_SESSIONTOKEN", token);
    CString answer;
    network.Invoke(answer, L"GUID_OVSQLICESERVER", L"ReadQueryRecords", forged.GetXML(), 0);
    EXPECT_NE(ErrorText(answer).Find(L"bound values"), -1) << answer.ToUtf8().GetString();
}

// The session gate and the logon throttle as a client on the network meets them.
TEST_P(NetworkRoad, ForgedTokensAndGuessedPasswordsAreRefused) {
    CString answer = NetCall(L"GUID_OVSQLICESERVER", L"GetNextRecordID",
                             {{L"TABLENAME", L"NEWSX"}, {L"PAM_SESSIONTOKEN", CString(L'A', 64)}});
    EXPECT_EQ(ErrorText(answer), kNoSession);

    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        CString refused = NetLogon(L"bob", L"wrong");
        EXPECT_FALSE(ErrorText(refused).IsEmpty());
        EXPECT_NE(ErrorText(refused), L"登录失败次数过多，请稍后再试");
    }
    EXPECT_EQ(ErrorText(NetLogon(L"bob", L"wrong")), L"登录失败次数过多，请稍后再试");
    // Even the right password waits out the pause from that address.
    EXPECT_EQ(ErrorText(NetLogon(L"bob", L"pw2")), L"登录失败次数过多，请稍后再试");
}

INSTANTIATE_TEST_SUITE_P(Engines, NetworkRoad, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
