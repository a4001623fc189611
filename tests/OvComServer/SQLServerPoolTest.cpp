// The SQL service's pool and the operations that hand a statement to a pooled connection.
#include <gtest/gtest.h>

#include <thread>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/services/OXSQLClient.h"
#include "ServerTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/LoopbackRelay.h"

namespace {

// The engine fixture only stores the settings, so the pool is empty until the first Exec. A caller
// takes a connection with GetNewConnection and gives it back with Invalidate; the test follows one
// connection through both by comparing addresses.
TEST_P(ServerEngineTest, SuccessiveStatementsShareOneConnection) {
    Exec(L"CREATE TABLE pool_t (ID INT)");
    Exec(L"INSERT INTO pool_t (ID) VALUES (7)");
    // Two statements have run by now. One free connection and none busy means the second statement
    // reused the connection of the first and gave it back too.
    EXPECT_EQ(service.GetFreeCount(0), 1);
    EXPECT_EQ(service.GetBusyCount(0), 0);

    IDbConnection* first = service.GetNewConnection(-1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(service.GetBusyCount(0), 1);
    EXPECT_EQ(first->IsConnected(), 1) << "the pooled connection stays open";
    // Invalidate hands the connection back without closing it. From here on `first` serves only
    // for the address comparison, until the pool hands the same object out again as `second`.
    first->Invalidate();
    IDbConnection* second = service.GetNewConnection(-1, 0);
    EXPECT_EQ(second, first);
    second->Invalidate();
    EXPECT_EQ(Scalar(L"SELECT ID FROM pool_t"), L"7");
}

// A busy connection must not be handed out a second time: with `first` still out, the next request
// has to open another one.
TEST_P(ServerEngineTest, ConnectionsHeldAtOnceAreTwoAndBothReturnToThePool) {
    IDbConnection* first = service.GetNewConnection(-1, 0);
    IDbConnection* second = service.GetNewConnection(-1, 0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(service.GetBusyCount(0), 2);
    // Two threads run a statement each on their connection at the same time.
    RunThreadsWithin({[&] { first->ExecuteSQL(L"SELECT 1", nullptr, nullptr), first->Invalidate(); },
                      [&] { second->ExecuteSQL(L"SELECT 2", nullptr, nullptr), second->Invalidate(); }},
                     std::chrono::seconds(60));
    // RunThreadsWithin returns only after joining both threads, so both Invalidate calls are done
    // and the counts can be read without a race.
    EXPECT_EQ(service.GetFreeCount(0), 2);
    EXPECT_EQ(service.GetBusyCount(0), 0);
}

// The pool hands out the connection given back last (its page cache is the freshest), and one
// given back twice is pooled once.
TEST_P(ServerEngineTest, TheConnectionGivenBackLastIsHandedOutFirst) {
    IDbConnection* first = service.GetNewConnection(-1, 0);
    IDbConnection* second = service.GetNewConnection(-1, 0);
    ASSERT_TRUE(first && second);
    // The order of giving back decides the order of handing out: `second` goes in first and
    // `first` last, so `first` has to come out before `second`.
    second->Invalidate();
    first->Invalidate();
    first->Invalidate();
    // Two, not three: the repeated Invalidate added no second entry. With a duplicate, both
    // requests below would get `first`, and two holders would share one connection.
    EXPECT_EQ(service.GetFreeCount(0), 2);
    EXPECT_EQ(service.GetBusyCount(0), 0);
    IDbConnection* again = service.GetNewConnection(-1, 0);
    IDbConnection* then = service.GetNewConnection(-1, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(then, second);
    EXPECT_EQ(service.GetFreeCount(0), 0);
    EXPECT_EQ(service.GetBusyCount(0), 2);
    // Given back in the opposite order this time, `again` last, so the next request must answer
    // `again`. This shows that the order follows the return and not the age of the connection.
    then->Invalidate();
    again->Invalidate();
    EXPECT_EQ(service.GetNewConnection(-1, 0), again);
    again->Invalidate();
}

// A connection opened under the old settings must not get into the pool of the new ones, or later
// statements would run on the wrong database without an error.
TEST_P(ServerEngineTest, NewSettingsWhileAConnectionIsOutAreNotServedByIt) {
    Exec(L"CREATE TABLE old_db (ID INT)");
    IDbConnection* held = service.GetNewConnection(-1, 0);
    ASSERT_NE(held, nullptr);
    // The count proves that the held connection is open on the old database, where old_db exists,
    // before the settings change.
    ASSERT_EQ(held->ExecuteSQL(L"SELECT COUNT(*) FROM old_db", nullptr, nullptr), 1);

    // The new database is a SQLite file on both engine rows, so the MariaDB row changes the kind
    // as well as the place. ConnectAppDatabase takes the settings from the user parameters, which
    // is why they are stored first.
    DBCONNINFO other = SQLiteInfo(L"other.db");
    StoreUserParams(other);
    CString error;
    ASSERT_TRUE(service.ConnectAppDatabase(&error)) << Utf8(error);
    held->Invalidate();  // given back after the switch: released, not pooled
    EXPECT_EQ(service.GetFreeCount(0), 0);
    EXPECT_EQ(service.GetBusyCount(0), 0);

    // The pool is empty, so this connection is opened anew; its own settings show which database
    // it was given.
    IDbConnection* next = service.GetNewConnection(-1, 0);
    ASSERT_NE(next, nullptr);
    DBCONNINFO used;
    next->GetConnInfo(used);
    EXPECT_EQ(used.DatabaseType, 4);
    EXPECT_EQ(used.DBFilePath, other.DBFilePath);
    next->Invalidate();
    // old_db was created only in the first database. An answer of 1 here would mean that the old
    // connection, or the old settings, still served the call.
    EXPECT_EQ(service.IsHasTable(L"old_db", -1, nullptr), 0);
}

// Releasing everything must not pull a connection away from a caller in the middle of its work:
// idle ones go at once, busy ones when their holder calls Invalidate.
TEST_P(ServerEngineTest, ReleaseAllConnectionsFreesIdleOnesAndRetiresThoseInUse) {
    Exec(L"CREATE TABLE r_t (ID INT)");
    // `held` takes the connection that Exec left in the pool and `idle` is opened beside it.
    // Giving `idle` back leaves one free and one busy, the two states that ReleaseAllConnections
    // treats differently.
    IDbConnection* held = service.GetNewConnection(-1, 0);
    IDbConnection* idle = service.GetNewConnection(-1, 0);
    ASSERT_TRUE(held && idle);
    idle->Invalidate();
    ASSERT_EQ(service.GetFreeCount(0), 1);

    service.ReleaseAllConnections();
    EXPECT_EQ(service.GetFreeCount(0), 0);
    // The connection in use still works for its holder, and goes when it is given back.
    EXPECT_EQ(held->ExecuteSQL(L"INSERT INTO r_t (ID) VALUES (1)", nullptr, nullptr), 1);
    held->Invalidate();
    EXPECT_EQ(service.GetFreeCount(0), 0);
    EXPECT_EQ(service.GetBusyCount(0), 0);
    // The pool is empty, so this read opens a new connection. It finds the row that the retired
    // one inserted, so that late statement did reach the database.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM r_t"), L"1");
}

TEST_P(ServerEngineTest, PassThroughsReachTheConnection) {
    CString error;
    EXPECT_EQ(service.CreateDBTable(L"CREATE TABLE pt (ID INT, NAME VARCHAR(20))", -1, &error), 1)
        << Utf8(error);
    EXPECT_EQ(service.IsHasTable(L"pt", -1, nullptr), 1);
    EXPECT_EQ(service.IsHasTable(L"no_such_table", -1, &error), 0);
    // A missing table answers 0 and also fills the error text. The call before it passes null for
    // the error, which callers may do when they want the answer alone.
    EXPECT_FALSE(error.IsEmpty());
    int affected = 0;
    EXPECT_EQ(
        service.ExecuteSQL(L"INSERT INTO pt (ID, NAME) VALUES (1, 'a'), (2, 'b')", -1, nullptr, &affected),
        1);
    // The return value 1 means success; the number of rows comes back separately, here 2 for the
    // two value lists.
    EXPECT_EQ(affected, 2);

    COXRecordSet rows;
    EXPECT_EQ(service.ReadQueryRecords(L"SELECT ID, NAME FROM pt ORDER BY ID", &rows, -1, nullptr, 0, 2), 1);
    ASSERT_EQ(rows.GetCount(), 2);
    EXPECT_EQ(rows.GetAt(1)->GetValue(L"NAME"), L"b");

    COXRecordSet page;
    // The page asked for lies past the end on purpose. Two records at one per page make two pages,
    // so page 5 is brought down to 2, the number is written back to pageNo, and the page holds the
    // second record, ID 2.
    int pageNo = 5, pageCount = 0, recordCount = 0;
    EXPECT_EQ(service.ReadQueryPageRecords(L"SELECT ID FROM pt ORDER BY ID", &page, &pageNo, 1, &pageCount,
                                           &recordCount, -1, nullptr, 0, 1),
              1);
    EXPECT_EQ(pageNo, 2);
    EXPECT_EQ(recordCount, 2);
    ASSERT_EQ(page.GetCount(), 1);
    EXPECT_EQ(page.GetAt(0)->GetValue(L"ID"), L"2");

    EXPECT_EQ(service.GetConnDatabaseType(0), IsMySql() ? 3 : 4);
    // Each operation above gave its connection back, failed ones included, so a single connection
    // has served them all. A count above 1 or of 0 would point to an operation that kept or
    // dropped its own.
    EXPECT_EQ(service.GetFreeCount(0), 1);
}

TEST_P(ServerEngineTest, BoundFormsKeepValuesOutOfTheStatement) {
    Exec(L"CREATE TABLE bound_t (ID INT, NAME VARCHAR(40))");
    CStringArray values;
    values.Add(L"5");
    // The text holds a quote, the end of a statement, a DELETE, a comment mark, a backslash and
    // Chinese characters. Pasted into the SQL it would end the literal early; bound, it must be
    // stored as it stands.
    values.Add(L"x'); DELETE FROM bound_t; --\\ 中文");
    CString error;
    int affected = 0;
    ASSERT_EQ(
        service.ExecuteSQL(L"INSERT INTO bound_t (ID, NAME) VALUES (?, ?)", values, -1, &error, &affected), 1)
        << Utf8(error);
    EXPECT_EQ(affected, 1);
    CStringArray name;
    name.Add(values[1]);
    COXObject row;
    // Searching with the same text as a bound value finds ID 5 only if the row is still there and
    // the stored name equals the text in full.
    ASSERT_EQ(service.ReadQueryRecord(L"SELECT ID FROM bound_t WHERE NAME=?", name, &row, -1, &error), 1);
    EXPECT_EQ(row.GetValue(L"ID"), L"5");
    COXRecordSet rows;
    // The number of values must match the number of placeholders. A surplus value makes the call
    // fail instead of being ignored.
    ASSERT_EQ(service.ReadQueryRecords(L"SELECT NAME FROM bound_t WHERE ID=?", CStringArray(values), &rows,
                                       -1, &error),
              0)
        << "two values for one placeholder";
    CStringArray id;
    id.Add(L"5");
    ASSERT_EQ(service.ReadQueryRecords(L"SELECT NAME FROM bound_t WHERE ID=?", id, &rows, -1, &error), 1);
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.GetAt(0)->GetValue(L"NAME"), values[1]);
}

// The SQL client kept the first kind it was told for the whole process, so once the service was
// given a database of another engine, SQL was still built for the first one.
TEST_P(ServerEngineTest, TheClientTellsTheKindOfTheDatabaseConnectedNow) {
    app.SetAppUserParam(L"AppDBConnMthd", L"0");
    COXSQLClient client;
    const int first = IsMySql() ? 3 : 4;
    EXPECT_EQ(client.GetConnDatabaseType(1), first);
    // The second database has to be of the other engine. SQLite serves the MariaDB row as it is;
    // on the SQLite row the settings are replaced by those of the shared test server, and without
    // that server there is nothing to switch to, so the test skips.
    DBCONNINFO other = SQLiteInfo(L"other.db");
    if (!IsMySql()) {
        std::string reason;
        const int found = SharedServerInfo(other, reason);
        if (found == 0)
            GTEST_SKIP() << reason;
        ASSERT_EQ(found, 1) << reason;
    }
    service.SetAppDBConnInfo(0, &other);
    EXPECT_EQ(client.GetConnDatabaseType(1), IsMySql() ? 4 : 3);
    // Switching back as well, 4 to 3 to 4 on the SQLite row, shows that the client follows each
    // change and not just the first.
    service.SetAppDBConnInfo(0, &info);
    EXPECT_EQ(client.GetConnDatabaseType(1), first);
}

// An empty batch counts as a success and must not cost a connection. Nothing has used the service
// before in this test, so both counts stay 0 unless the call itself opens one.
TEST_P(ServerEngineTest, EmptyBatchAnswersOneWithoutAConnection) {
    CArray<EXESQLITEM*> none;
    EXPECT_EQ(service.ExecuteBatchSQL(&none, -1, nullptr, 1), 1);
    EXPECT_EQ(service.GetFreeCount(0) + service.GetBusyCount(0), 0);
}

// Web is left out: the tests above tell two kinds apart, 3 for MariaDB and 4 otherwise, while
// FreshDatabase gives Web the kind 6.
INSTANTIATE_TEST_SUITE_P(Engines, ServerEngineTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

using ServerPoolTest = ServerWorld;

// While the MariaDB server of the application database was away, every operation failed with a
// log line and the status bar still said 就绪. The outage's start and its end now run the act
// instances their system parameters name, once each, however many operations fail meanwhile; an
// SQL error on a database that answers is no outage.
TEST_F(ServerPoolTest, AnOutageOfTheDatabaseAndItsEndAreToldOnceEach) {
    DBCONNINFO settings;
    std::string reason;
    const int found = SharedServerInfo(settings, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    SetSysParam(L"APPDBOUTAGEACTINSTIDS", L"12401");
    SetSysParam(L"APPDBREACHEDACTINSTIDS", L"40,1061");
    // The relay stands between the service and the real server, so the test can cut the connection
    // without stopping the server. It must get the real host and port before the settings are
    // pointed at the relay itself.
    LoopbackRelay relay(Utf8(settings.DBHost), settings.DatabasePort);
    ASSERT_GT(relay.Port(), 0);
    settings.DBHost = L"127.0.0.1";
    settings.DatabasePort = relay.Port();
    service.SetAppDBConnInfo(0, &settings);
    // A statement that works first sets the starting state: the database is reachable, so the
    // later failure is a change and not the first thing known.
    EXPECT_EQ(Scalar(L"SELECT 1"), L"1");
    CString error;
    EXPECT_EQ(service.ExecuteSQL(L"SELECT * FROM no_such_table_here", -1, &error, nullptr), 0);
    EXPECT_TRUE(app.Posted().empty()) << "an SQL error is no outage";

    relay.SetOn(false);
    // Three failures in a row must post the outage once. A service that posted per failed
    // operation would leave three entries.
    for (int i = 0; i < 3; ++i) {
        COXObject row;
        EXPECT_EQ(service.ReadQueryRecord(L"SELECT 1", &row, -1, &error), 0);
    }
    EXPECT_EQ(app.Posted(), std::vector<CString>{L"12401"});

    relay.SetOn(true);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Scalar(L"SELECT 1"), L"1");
    // Two successes post the end once, after the outage. The parameter's list "40,1061" is handed
    // on as one text, not split into two postings.
    EXPECT_EQ(app.Posted(), (std::vector<CString>{L"12401", L"40,1061"}));
}

// Tables of the same name stand in the user data and in the application database, each with a row
// that names its place, so the value read tells which database answered.
TEST_F(ServerPoolTest, ServerSideReadsOfLocalPositionsGoToTheLocalDatabases) {
    ASSERT_EQ(userData->ExecuteSQL(L"CREATE TABLE here (NAME TEXT)", nullptr, nullptr), 1);
    ASSERT_EQ(userData->ExecuteSQL(L"INSERT INTO here (NAME) VALUES ('user data')", nullptr, nullptr), 1);
    DBCONNINFO settings = SQLiteInfo();
    service.SetAppDBConnInfo(0, &settings);
    Exec(L"CREATE TABLE here (NAME TEXT)");
    Exec(L"INSERT INTO here (NAME) VALUES ('application')");

    // Only the server-side flag differs between the two reads; the other arguments stay the same.
    // With 1 the read goes to the user-data accessor, with 0 to the application database.
    for (int serverSide : {1, 0}) {
        SCOPED_TRACE(serverSide);
        COXRecordSet rows;
        ASSERT_EQ(service.ReadQueryRecords(L"SELECT NAME FROM here", &rows, -1, nullptr, serverSide, 2), 1);
        ASSERT_EQ(rows.GetCount(), 1);
        EXPECT_EQ(rows.GetAt(0)->GetValue(L"NAME"), serverSide ? L"user data" : L"application");
    }
}

// The kind of a service without settings was answered as 0 (Access), and the SQL client kept
// that answer for the run, so SQL was built for Access even after the database was connected.
TEST_F(ServerPoolTest, KindBeforeTheSettingsIsUnknownAndNotCachedByTheClient) {
    // This fixture, unlike the engine one, gives the service no application database, so the
    // service starts without settings.
    app.SetAppUserParam(L"AppDBConnMthd", L"0");
    COXSQLClient client;
    EXPECT_EQ(service.GetConnDatabaseType(0), -1);
    // Asking the client before the settings exist is the point: had it kept this -1, the last
    // check would get -1 again instead of 4.
    EXPECT_EQ(client.GetConnDatabaseType(1), -1);
    DBCONNINFO settings = SQLiteInfo();
    service.SetAppDBConnInfo(0, &settings);
    EXPECT_EQ(client.GetConnDatabaseType(1), 4);
}

// A connection whose operation throws.
class ThrowingConnection : public CObject, public IDbConnection {
public:
    // The number of instances alive, counted by the constructor and the destructor. A test can
    // thus tell a connection that was deleted from one that merely left the pool's counts.
    static int live;
    ThrowingConnection() { ++live; }
    ~ThrowingConnection() override { --live; }
    void Close() override {}
    // The object deletes itself, so it must come from `new`, as MakeThrowingConnection provides,
    // and no pointer to it may be used afterwards.
    void Release() override { delete this; }
    // Giving back goes through the consumer, which does the pool's bookkeeping. Without this call
    // the service would not learn that the connection is free again.
    void Invalidate() override {
        if (m_consumer)
            m_consumer->RemoveNewConnection(this);
    }
    int IsConnected() override { return 0; }
    int Connect(CString*) override { return 0; }
    int GetDBType() override { return 4; }
    void SetConnectionKey(int) override {}
    int GetConnectionKey() override { return 0; }
    void SetConnInfo(const DBCONNINFO&) override {}
    void GetConnInfo(DBCONNINFO&) override {}
    void SetLogSQL(int) override {}
    void SetDbConsumer(IDbConsumer* consumer) override { m_consumer = consumer; }
    void SetProxy(const wchar_t*, int, const wchar_t*, const wchar_t*) override {}
    IDbTransaction* BeginTransaction() override { return nullptr; }
    // The one data operation here that answers 1; the others answer 0, null or -1, or throw. The
    // test needs an operation that succeeds on this class to see a connection pooled.
    int GetTableRecordCount(const wchar_t*, CString*) override { return 1; }
    int DropTable(const wchar_t*, CString*) override { return 0; }
    int CreateTable(const wchar_t*, CString*) override { return 0; }
    int GetDataBaseTables(CStringArray*, CString*) override { return 0; }
    int DropColumn(const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int IsTableHasField(const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int GetTableIndexes(const wchar_t*, COXRecordSet*, CString*) override { return 0; }
    int CreateColumnIndex(const wchar_t*, const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int GetTableFields(const wchar_t*, CArray<COXField*>*, CString*) override { return 0; }
    int RenameTable(const wchar_t*, const wchar_t*, CString*) override { return 0; }
    int AddColumn(const wchar_t*, const wchar_t*, int, int, CString*) override { return 0; }
    int ChangeColumn(const wchar_t*, const wchar_t*, const wchar_t*, int, int, CString*) override {
        return 0;
    }
    int GetQueryRecordCount(const wchar_t*, CString*) override { return 0; }
    int ExecuteSQLs(CStringArray*, CString*, int) override { return 0; }
    int ExecuteBatchSQL(CArray<EXESQLITEM*>*, CString*, int) override { return 0; }
    // Throws an int, which a handler for std::exception would not catch, so the service has to
    // stop exceptions of any type. The overload with bound values throws as well, so it does not
    // matter which of the two the service ends in.
    int ExecuteSQL(const wchar_t*, CString*, int*) override { throw 1; }
    IDataReader* ExecuteReader(const wchar_t*, CString*, int, int) override { return nullptr; }
    int GetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, char**, int*, CString*) override {
        return 0;
    }
    int SetDBBlob(const wchar_t*, const wchar_t*, const wchar_t*, const void*, int, int, CString*) override {
        return 0;
    }
    int ReadBatchSQLRecord(CArray<EXESQLITEM*>*, COXObject*, CString*) override { return 0; }
    int ReadRecord(const wchar_t*, COXObject*, CString*) override { return 0; }
    int ReadQueryRecords(const wchar_t*, COXRecordSet*, CString*) override { return 0; }
    int ReadColumn(const wchar_t*, CStringArray*, CString*) override { return 0; }
    int GetNextID(const wchar_t*, const wchar_t*, CString*, int) override { return -1; }
    int ReadRecords(const wchar_t*, COXRecordSet*, int*, int, int*, int*, CString*) override { return 0; }
    int ReadRecords(const wchar_t*, const CStringArray&, COXRecordSet*, int*, int, int*, int*,
                    CString*) override {
        return 0;
    }
    int AddResRecord(int, int*, COXObject*, CString*) override { return 0; }
    int UpdateResRecord(int, int, COXObject*, CString*) override { return 0; }
    int DeleteResRecord(int, int, CString*) override { return 0; }
    int ExecuteSQL(const wchar_t*, const CStringArray&, CString*, int*) override { throw 1; }
    IDbStatement* PrepareStatement(const wchar_t*) override { return nullptr; }
    int ReadRecord(const wchar_t*, const CStringArray&, COXObject*, CString*) override { return 0; }
    int ReadQueryRecords(const wchar_t*, const CStringArray&, COXRecordSet*, CString*) override { return 0; }

private:
    // Not owned: set through SetDbConsumer and never deleted here. While it is null, Invalidate
    // does nothing.
    IDbConsumer* m_consumer = nullptr;
};
int ThrowingConnection::live = 0;

CObject* MakeThrowingConnection() {
    return new ThrowingConnection;
}
// Registered under 1037, the number under which the connection class is created, this makes the
// service build ThrowingConnection objects. The application is given its address, so it is a
// global that outlives the test.
CRuntimeClass g_throwingClass{"ThrowingConnection", &MakeThrowingConnection};

TEST_F(ServerPoolTest, ConnectionWhoseOperationThrewIsReleasedNotPooled) {
    app.RegisterRuntimeObj(1037, &g_throwingClass);
    CString error = L"untouched";
    EXPECT_EQ(service.ExecuteSQL(L"SELECT 1", -1, &error, nullptr), 0);
    // Neither free nor busy: a connection whose state is unknown after an exception must not serve
    // the next caller, nor stay counted as in use.
    EXPECT_EQ(service.GetFreeCount(0) + service.GetBusyCount(0), 0);
    EXPECT_EQ(ThrowingConnection::live, 0);
    EXPECT_EQ(service.IsHasTable(L"t", -1, nullptr), 1);  // a good operation pools it
    EXPECT_EQ(service.GetFreeCount(0), 1);
    // The connection pooled by IsHasTable is idle, so it is deleted at once and the live count
    // returns to 0.
    service.ReleaseAllConnections();
    EXPECT_EQ(ThrowingConnection::live, 0);
}

TEST_F(ServerPoolTest, WithoutAConnectionClassEveryOperationFails) {
    // A null class takes away the one registered at start-up, so no connection can be created.
    app.RegisterRuntimeObj(1037, nullptr);
    CString error = L"untouched";
    EXPECT_EQ(service.ExecuteSQL(L"SELECT 1", -1, &error, nullptr), 0);
    // The error text is left as the caller set it when no connection could be made. Callers must
    // go by the return value and not by a filled text.
    EXPECT_EQ(error, L"untouched");
    EXPECT_EQ(service.GetConnDatabaseType(0), -1);
    EXPECT_EQ(service.GetNewConnection(-1, 0), nullptr);
}

struct SettingsCase {
    const char* name;
    DBCONNINFO info;
    BOOL expected;
};

// Fields not named here keep the defaults of DBCONNINFO. The connection string is off unless a
// case asks for it.
DBCONNINFO Settings(int kind, const wchar_t* path, const wchar_t* host, const wchar_t* user,
                    int useString = 0, const wchar_t* connectionString = L"") {
    DBCONNINFO info;
    info.DatabaseType = kind;
    info.DBFilePath = path;
    info.DBHost = host;
    info.DBUserName = user;
    info.UseConnectionStr = useString;
    info.DBConnectionStr = connectionString;
    return info;
}

TEST_F(ServerPoolTest, LoadAppDBConnInfoCases) {
    // What counts as naming a database depends on the kind: SQLite needs a path, and a host and
    // user do not replace it; MySQL needs both host and user. With the connection string flag only
    // the string counts, so the third case fails despite its host and user, and the fourth passes
    // with nothing else. A negative kind fails although every field is filled.
    const SettingsCase cases[] = {
        {"relative SQLite path", Settings(4, L"data/app.db", L"", L""), TRUE},
        {"SQLite without a path", Settings(4, L"", L"host", L"user"), FALSE},
        {"connection string flag, empty string", Settings(3, L"x.db", L"host", L"user", 1, L""), FALSE},
        {"connection string flag and a string", Settings(1, L"", L"", L"", 1, L"DSN=x"), TRUE},
        {"MySQL without a host", Settings(3, L"", L"", L"user"), FALSE},
        {"MySQL without a user", Settings(3, L"", L"host", L""), FALSE},
        {"MySQL with host and user", Settings(3, L"", L"host", L"user"), TRUE},
        {"negative kind", Settings(-1, L"x.db", L"host", L"user"), FALSE},
    };
    for (const SettingsCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Loading writes this run-time parameter, so it is cleared to keep one case's path from
        // reaching the next.
        app.SetAppRunTimeParam(L"DBFilePath", L"");
        StoreUserParams(row.info);
        DBCONNINFO loaded;
        EXPECT_EQ(service.LoadAppDBConnInfo(&loaded), row.expected);
        // The fields are filled in even when the answer is FALSE, so a caller must check the
        // answer before using the record.
        EXPECT_EQ(loaded.DatabaseType, row.info.DatabaseType);
        EXPECT_EQ(loaded.DBFilePath, row.info.DBFilePath);
        EXPECT_EQ(loaded.DBHost, row.info.DBHost);
    }
    // The relative path: the record keeps it, the run-time parameter holds it made absolute.
    StoreUserParams(cases[0].info);
    DBCONNINFO loaded;
    ASSERT_TRUE(service.LoadAppDBConnInfo(&loaded));
    EXPECT_EQ(loaded.DBFilePath, L"data/app.db");
    // The application folder is the scratch folder here, so the relative path is resolved against
    // it.
    EXPECT_EQ(app.GetAppRunTimeParam(L"DBFilePath"), m_folder / L"data/app.db");

    // The other parameters still hold the relative-path case, which loaded a moment ago, so the
    // empty kind alone causes the refusal.
    app.SetAppUserParam(L"DatabaseType", L"");
    EXPECT_FALSE(service.LoadAppDBConnInfo(&loaded)) << "no kind names no database";
}

TEST_F(ServerPoolTest, ConnectingStoresTheSettingsAndMarksTheDatabaseConnected) {
    DBCONNINFO settings = SQLiteInfo();
    StoreUserParams(settings);
    CString error;
    ASSERT_TRUE(service.ConnectAppDatabase(&error)) << Utf8(error);
    DBCONNINFO stored;
    service.GetAppDBConnInfo(&stored, 0);
    EXPECT_EQ(stored.DBFilePath, settings.DBFilePath);
    EXPECT_EQ(app.GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"1");
    EXPECT_EQ(app.GetAppRunTimeParam(L"APPDATABASETYPE"), L"4");

    // Settings that name no database leave the stored ones as they were; the log line shows
    // them without the password.
    DBCONNINFO wrong;
    // Kind 3 with a user but no host is one of the combinations LoadAppDBConnInfo refuses.
    // StoreUserParams overwrites every parameter it handles, so nothing of the good settings
    // remains there to make the connect succeed.
    wrong.DatabaseType = 3;
    wrong.DBUserName = L"orvo";
    wrong.DBUserPswd = L"s3cret-pass";
    StoreUserParams(wrong);
    // The capture has to start before the failing call, and after the successful one, so that the
    // single line expected below is the failure's.
    AppLogCapture log(3);
    EXPECT_FALSE(service.ConnectAppDatabase(&error));
    service.GetAppDBConnInfo(&stored, 0);
    EXPECT_EQ(stored.DBFilePath, settings.DBFilePath);
    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Connect application database failed,database connect config is: "),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("s3cret-pass"), std::string::npos) << lines[0];
}

}  // namespace
