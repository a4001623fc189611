/*
 * Tests how COXSQLClient picks the place where a database call runs, and what the caller, the log
 * and the fakes see of it. Position 0 uses the configuration database and position 2 the user
 * database, both in process, while positions 1 and 3 go to the registered service or over the
 * transport, depending on the method given to SetMethod. A test sets the method, registers the
 * fakes and fills in their answers before it calls the client, then checks the result, the output
 * arguments and the recorded calls. Two tests that swap or remove a registration also clear the
 * matching global pointer first. The last test reaches the client through the loaded module
 * instead of building one.
 */
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "SQLClientTestSupport.h"
#include "common/AppLogCapture.h"

namespace {

// Run in process, this returns the name of the database that executed it, so the value read back
// tells the route. The column is written in lower case but the tests read it as NAME.
const wchar_t kWhere[] = L"SELECT name FROM where_am_i";

// Builds a one-row answer with the same XML result class as production code, so the tests don't
// depend on a hand-written layout for a single record.
CString RemoteRecord(const wchar_t* name) {
    COXObject row;
    row.SetAt(L"NAME", name);
    COXXMLResult result;
    result.FillWithProp(&row, L"RECORD");
    return result.GetDoc();
}

// One combination of position and connection method, with the source expected to answer. The text
// in answeredBy is both the expected field value and the key that decides which fake must have
// been called.
struct RouteCase {
    int position;
    int method;
    const wchar_t* answeredBy;  // "config", "user", "service", "remote" or "" (nothing done)
};

// Positions 0 and 2 ignore the method. Positions 1 and 3 agree for methods 0 and 1 but part at
// method 2: {1, 2} reaches nobody, while {3, 2} still goes to the remote side.
const RouteCase kRoutes[] = {
    {0, 0, L"config"}, {0, 1, L"config"},  {0, 2, L"config"},  {2, 0, L"user"},
    {2, 1, L"user"},   {2, 2, L"user"},    {1, 0, L"service"}, {1, 1, L"remote"},
    {1, 2, L""},       {3, 0, L"service"}, {3, 1, L"remote"},  {3, 2, L"remote"},
};

TEST_F(SQLClientTest, RoutesEachPositionByConnectionMethod) {
    RegisterService();
    RegisterTransport();
    service.record.SetAt(L"NAME", L"service");
    transport.answers[L"ReadQueryRecord"] = RemoteRecord(L"remote");
    for (const RouteCase& row : kRoutes) {
        SCOPED_TRACE(testing::Message() << "position " << row.position << ", method " << row.method);
        SetMethod(row.method);
        COXSQLClient client;
        // The fakes belong to the fixture and keep their calls over all rows, so each row compares
        // against the counts taken just before its read. For {1, 1} the transport count must grow
        // by one and the service count must stay as it was.
        size_t serviceCalls = service.Calls().size(), transportCalls = transport.Calls().size();
        CString error;
        EXPECT_EQ(client.ReadStringField(kWhere, L"NAME", row.position, &error), row.answeredBy);

        CString answeredBy(row.answeredBy);
        // These two are ASSERTs because the checks below take back() of the call lists, which
        // needs at least one entry.
        ASSERT_EQ(service.Calls().size(), serviceCalls + (answeredBy == L"service" ? 1 : 0));
        ASSERT_EQ(transport.Calls().size(), transportCalls + (answeredBy == L"remote" ? 1 : 0));
        if (answeredBy == L"service") {
            EXPECT_EQ(service.Calls().back().sql, kWhere);
            // The same user id travels as a number to the service and as the text parameter
            // PAM_USERID to the transport.
            EXPECT_EQ(service.Calls().back().userId, 42);
        }
        if (answeredBy == L"remote") {
            const FakeTransport::Call call = transport.Calls().back();
            EXPECT_EQ(call.service, L"GUID_OVSQLICESERVER");
            EXPECT_EQ(call.action, L"ReadQueryRecord");
            EXPECT_EQ(Param(call.document, L"SQL"), kWhere);
            EXPECT_EQ(Param(call.document, L"PAM_USERID"), L"42");
        }
    }
}

// Method 0 needs the service, and none is registered here. The caller sees only the return values,
// 0 for a statement and -1 for the database kind. A missing configuration accessor, by contrast,
// is logged.
TEST_F(SQLClientTest, WithoutServiceTheApplicationDatabaseFailsSilently) {
    SetMethod(0);
    AppLogCapture log(3);
    COXSQLClient client;
    EXPECT_EQ(client.ExecuteSQL(L"DELETE FROM t", 1, nullptr, nullptr), 0);
    EXPECT_EQ(client.GetConnDatabaseType(1), -1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SQLClientTest, RemoteStatementReportsRecordsAffected) {
    SetMethod(1);
    RegisterTransport();
    // PAM_RESULT becomes the return value and RECORDS_AFFECTED fills the caller's output argument,
    // so 1 and 3 must arrive in different places.
    transport.answers[L"ExecuteSQL"] =
        L"<ROOT><PAM_RESULT>1</PAM_RESULT><RECORDS_AFFECTED>3</RECORDS_AFFECTED></ROOT>";
    COXSQLClient client;
    int affected = 0;
    EXPECT_EQ(client.ExecuteSQL(L"UPDATE t SET a=1", 1, nullptr, &affected), 1);
    EXPECT_EQ(affected, 3);
    ASSERT_EQ(transport.Calls().size(), 1u);
    EXPECT_EQ(Param(transport.Calls()[0].document, L"SQL"), L"UPDATE t SET a=1");
    EXPECT_EQ(Param(transport.Calls()[0].document, L"PAM_USERID"), L"42");
}

TEST_F(SQLClientTest, TableDefinitionsTakeEveryRoute) {
    RegisterService();
    RegisterTransport();
    transport.answers[L"IsHasTable"] = L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>";
    transport.answers[L"CreateDBTable"] = L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>";
    const wchar_t ddl[] = L"CREATE TABLE fresh_t(ID INT)";
    // Both databases are real here, so fresh_t must be missing before the CREATE and present after
    // it, in each one separately. The call counts of 2 asserted further down also cover this loop:
    // a call leaking to a fake from here would raise them.
    for (int position : {0, 2}) {
        SCOPED_TRACE(position);
        COXSQLClient client;
        CString error;
        EXPECT_EQ(client.IsHasTable(L"where_am_i", position, &error), 1);
        EXPECT_EQ(client.IsHasTable(L"fresh_t", position, &error), 0);
        EXPECT_EQ(client.CreateDBTable(ddl, position, &error), 1) << error.ToUtf8();
        EXPECT_EQ(client.IsHasTable(L"fresh_t", position, &error), 1);
    }
    SetMethod(0);
    {
        COXSQLClient client;
        EXPECT_EQ(client.IsHasTable(L"t1", 1, nullptr), 1);
        EXPECT_EQ(client.CreateDBTable(ddl, 1, nullptr), 1);
        ASSERT_EQ(service.Calls().size(), 2u);
        EXPECT_EQ(service.Calls()[0].operation, L"IsHasTable");
        // For IsHasTable the fake service keeps the table name in the field that holds the SQL
        // text of other operations.
        EXPECT_EQ(service.Calls()[0].sql, L"t1");
        EXPECT_EQ(service.Calls()[1].operation, L"CreateDBTable");
        EXPECT_EQ(service.Calls()[1].userId, 42);
    }
    SetMethod(1);
    COXSQLClient client;
    EXPECT_EQ(client.IsHasTable(L"t1", 1, nullptr), 1);
    // Position 3 is used on purpose: with method 1 it shares the remote route with position 1, so
    // both calls land in the same transport list.
    EXPECT_EQ(client.CreateDBTable(ddl, 3, nullptr), 1);
    ASSERT_EQ(transport.Calls().size(), 2u);
    EXPECT_EQ(Param(transport.Calls()[0].document, L"TABLENAME"), L"t1");
    EXPECT_EQ(Param(transport.Calls()[0].document, L"PAM_USERID"), L"42");
    EXPECT_EQ(transport.Calls()[1].action, L"CreateDBTable");
    EXPECT_EQ(Param(transport.Calls()[1].document, L"TABLEDML"), ddl);
}

TEST_F(SQLClientTest, EmptyStatementListSendsNothing) {
    SetMethod(1);
    RegisterTransport();
    COXSQLClient client;
    CStringArray none;
    // An empty list counts as success and returns 1 before anything reaches the transport,
    // although the route is remote and no answer has been prepared.
    EXPECT_EQ(client.ExecuteSQLs(&none, 1, nullptr), 1);
    EXPECT_TRUE(transport.Calls().empty());
}

TEST_F(SQLClientTest, StatementListRunsAsOneTransaction) {
    COXSQLClient client;
    CStringArray statements;
    statements.Add(L"INSERT INTO where_am_i (name) VALUES ('second')");
    // The first insert is valid and this one fails, which shows whether the first is undone.
    statements.Add(L"INSERT INTO no_such_table VALUES (1)");
    CString error;
    EXPECT_EQ(client.ExecuteSQLs(&statements, 0, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    // The table starts with one row. A count of 1 means the insert of 'second' was rolled back;
    // without the transaction it would be 2.
    EXPECT_EQ(client.ReadIntegerField(L"SELECT COUNT(*) AS N FROM where_am_i", L"N", 0, nullptr), 1);

    SetMethod(0);
    RegisterService();
    // The same list now succeeds because the fake service only records the batch and doesn't
    // execute it. One batch of size 2 proves that the statements travel together, which the
    // service needs in order to run them as a unit.
    EXPECT_EQ(client.ExecuteSQLs(&statements, 1, nullptr), 1);
    ASSERT_EQ(service.batchSizes.size(), 1u);
    EXPECT_EQ(service.batchSizes[0], 2);
}

TEST_F(SQLClientTest, IntegerFieldOfNoRowAndOfAnEmptyField) {
    COXSQLClient client;
    // No row and an unknown field both give -1, while a row whose field is empty gives 0. Callers
    // can therefore tell "nothing found" from "found but empty". The string reader has no such
    // marker and returns an empty text for no row.
    EXPECT_EQ(client.ReadIntegerField(L"SELECT name FROM where_am_i WHERE 0", L"NAME", 0, nullptr), -1);
    EXPECT_EQ(client.ReadIntegerField(L"SELECT '' AS N", L"N", 2, nullptr), 0);
    EXPECT_EQ(client.ReadIntegerField(L"SELECT 7 AS N", L"OTHER", 2, nullptr), -1);
    EXPECT_EQ(client.ReadStringField(L"SELECT name FROM where_am_i WHERE 0", L"NAME", 0, nullptr), L"");
}

TEST_F(SQLClientTest, RemotePageAnswersAsInProcess) {
    // In process: 45 rows in the configuration database, page 7 of size 20 is clamped to page 3.
    COXSQLClient client;
    CStringArray inserts;
    // 44 inserts plus the row already there make 45. At 20 per page that is 20 + 20 + 5, so there
    // are 3 pages and the last holds 5 rows.
    for (int i = 0; i < 44; ++i)
        inserts.Add(L"INSERT INTO where_am_i (name) VALUES ('row')");
    ASSERT_EQ(client.ExecuteSQLs(&inserts, 0, nullptr), 1);
    COXRecordSet local;
    // The page number is both input and output: 7 goes in, and the page really read, 3, comes
    // back.
    int page = 7, pageCount = 0, recordCount = 0;
    ASSERT_EQ(client.ReadQueryPageRecords(kWhere, &local, 0, &page, 20, &pageCount, &recordCount, nullptr),
              1);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(pageCount, 3);
    EXPECT_EQ(recordCount, 45);
    EXPECT_EQ(local.GetCount(), 5);

    // Remote: the service's answer as it writes it (page number first).
    SetMethod(1);
    RegisterTransport();
    CString answer = L"<ROOT><PAGENO>3</PAGENO><PAGECOUNT>3</PAGECOUNT><RECORDCOUNT>45</RECORDCOUNT><RECORD>";
    for (int i = 0; i < 5; ++i)
        answer += L"<RECORD_ITEM><NAME>row</NAME></RECORD_ITEM>";
    transport.answers[L"ReadQueryPageRecords"] = answer + L"</RECORD></ROOT>";
    COXRecordSet remote;
    // The in-process read has overwritten all three values with the expected results. Without this
    // reset the remote checks would pass even if the client never stored anything.
    page = 7, pageCount = 0, recordCount = 0;
    ASSERT_EQ(client.ReadQueryPageRecords(kWhere, &remote, 1, &page, 20, &pageCount, &recordCount, nullptr),
              1);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(pageCount, 3);
    EXPECT_EQ(recordCount, 45);
    ASSERT_EQ(remote.GetCount(), 5);
    EXPECT_EQ(remote.GetAt(4)->GetValue(L"NAME"), L"row");
    const CString sent = transport.Calls().back().document;
    // The client sends the requested page unchanged and leaves the clamping to the server; the 3
    // seen by the caller comes from PAGENO in the answer.
    EXPECT_EQ(Param(sent, L"PAGENO"), L"7");
    EXPECT_EQ(Param(sent, L"PAGESIZE"), L"20");
    EXPECT_EQ(Param(sent, L"PAM_SQLEXEPOS"), L"1");
}

TEST_F(SQLClientTest, ApplicationDatabaseKindIsAskedOnce) {
    SetMethod(1);
    RegisterTransport();
    transport.answers[L"GetConnDatabaseType"] = L"<ROOT><PAM_RESULT>4</PAM_RESULT></ROOT>";
    COXSQLClient remote;
    EXPECT_EQ(remote.GetConnDatabaseType(1), 4);
    EXPECT_EQ(remote.GetConnDatabaseType(1), 4);
    // Two questions, one request: the second result comes from what the client remembered.
    EXPECT_EQ(transport.CallsOf(L"GetConnDatabaseType"), 1);
    // No parameters, no user id: a document holding only the session token.
    EXPECT_EQ(transport.Calls()[0].document.Find(L"PAM_USERID"), -1);
    EXPECT_NE(transport.Calls()[0].document.Find(L"<ROOT>"), -1);
    EXPECT_NE(transport.Calls()[0].document.Find(L"PAM_SESSIONTOKEN"), -1);
    EXPECT_EQ(remote.GetConnDatabaseType(0), 4);  // the configuration accessor: SQLite

    SetMethod(0);
    RegisterService();
    // A new client object starts without the remembered 4, so it has to ask the service and gets
    // 3.
    COXSQLClient local;
    EXPECT_EQ(local.GetConnDatabaseType(3), 3);
    // Positions 1 and 3 share one remembered kind, so this question adds no second service call.
    EXPECT_EQ(local.GetConnDatabaseType(1), 3);
    ASSERT_EQ(service.Calls().size(), 1u);
    EXPECT_EQ(service.Calls()[0].userId, 0);  // the key
}

// One way a remote statement can fail, with the exact text the caller and the log must receive. A
// null answer stands for an error document, which the test builds with COXXMLReturnError.
struct FailureCase {
    const char* name;
    bool transport;          // a transport is registered
    const wchar_t* answer;   // its answer to "ExecuteSQL"
    const wchar_t* error;    // the caller's error text afterwards
    const wchar_t* logLine;  // the one log line
};

// The transport's last error is appended to the caller's text only when a transport exists but
// gave no response; the log line leaves it out. The malformed answer carries PAM_RESULT 1 but
// never closes ROOT, and must still count as a failure.
const FailureCase kFailures[] = {
    {"an error answer", true, nullptr, L"no such table: t",
     L"ERROR\tExecuteSQL:DELETE FROM t Error:no such table: t"},
    {"no response", true, L"", L"通信服务器没有应答: connection refused",
     L"ERROR\tExecuteSQL:DELETE FROM t but no response"},
    {"no transport registered", false, L"", L"通信服务器没有应答",
     L"ERROR\tExecuteSQL:DELETE FROM t but no response"},
    {"a malformed answer", true, L"<ROOT><PAM_RESULT>1</PAM_RESULT>", L"无效的返回数据",
     L"ERROR\tExecuteSQL:DELETE FROM t Error:无效的返回数据"},
};

TEST_F(SQLClientTest, FailedRemoteStatements) {
    SetMethod(1);
    for (const FailureCase& row : kFailures) {
        SCOPED_TRACE(row.name);
        // Clearing the global makes the client look the transport up again, so that each row gets
        // its own registration, including the row that registers none.
        gIceComClient = nullptr;
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", row.transport ? &transport : nullptr);
        COXXMLReturnError failure(0, L"no such table: t");
        transport.answers[L"ExecuteSQL"] = row.answer ? CString(row.answer) : failure.GetDoc();
        transport.lastError = L"connection refused";
        AppLogCapture log(3);
        // A fresh client per row matters because unanswered calls are logged once per outage. The
        // second and third rows both go unanswered with no answered call between them, yet each
        // expects its line.
        COXSQLClient client;
        CString error;
        // An impossible count as a marker: a failed statement must leave the caller's variable
        // untouched, not set it to 0.
        int affected = -5;
        EXPECT_EQ(client.ExecuteSQL(L"DELETE FROM t", 3, &error, &affected), 0);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(affected, -5);
        auto lines = log.WideLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], row.logLine);
    }
}

// While the server stays away (a grid reading again every thirty seconds) one line tells it, until
// a call is answered; the next outage is told again.
TEST_F(SQLClientTest, UnansweredCallsAreLoggedOncePerOutage) {
    SetMethod(1);
    RegisterTransport();
    COXSQLClient client;
    const CString unanswered = L"ERROR\tExecuteSQL:DELETE FROM t but no response";
    // Two rounds are needed: the first shows that repeats are silent, the second that an answered
    // call arms the message again. Six unanswered calls in all give two lines.
    for (int outage = 1; outage <= 2; ++outage) {
        transport.answers[L"ExecuteSQL"] = L"";
        // A new capture per round keeps the first outage's line out of the second count.
        AppLogCapture log(3);
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(client.ExecuteSQL(L"DELETE FROM t", 1, nullptr, nullptr), 0);
        COXXMLResult answered;
        answered.AddRootParam(L"PAM_RESULT", L"1");
        transport.answers[L"ExecuteSQL"] = answered.GetDoc();
        // This answered call ends the outage. Without it the second round would log nothing and
        // its comparison would fail.
        EXPECT_EQ(client.ExecuteSQL(L"DELETE FROM t", 1, nullptr, nullptr), 1);
        std::vector<CString> errors;
        // Only error lines are compared, so lines of other levels don't affect the result.
        for (const CString& line : log.WideLines())
            if (line.Find(L"ERROR\t") == 0)
                errors.push_back(line);
        EXPECT_EQ(errors, std::vector<CString>{unanswered}) << "outage " << outage;
    }
}

TEST_F(SQLClientTest, MalformedRowsFailTheRead) {
    SetMethod(1);
    RegisterTransport();
    // RECORD_ITEM is never closed. The value x could be read before the parser meets the mismatch,
    // so the count of 0 below checks that no partial row reaches the caller.
    transport.answers[L"ReadQueryRecords"] = L"<ROOT><RECORD><RECORD_ITEM><NAME>x</NAME></RECORD>";
    COXSQLClient client;
    COXRecordSet rows;
    CString error;
    EXPECT_EQ(client.ReadQueryRecords(kWhere, &rows, 1, &error), 0);
    EXPECT_EQ(error, L"无效的返回数据");
    EXPECT_EQ(rows.GetCount(), 0);
}

TEST_F(SQLClientTest, MissingConfigurationAccessorIsLogged) {
    // Both the global pointer and the registration must go, otherwise the client could still find
    // the accessor through the other one.
    gConfigAccessor = nullptr;
    app.RegisterInterface(L"GUID_APPCFGACCESSOR", nullptr);
    AppLogCapture log(3);
    COXSQLClient client;
    COXObject record;
    EXPECT_EQ(client.ExecuteSQL(L"DELETE FROM t", 0, nullptr, nullptr), 0);
    EXPECT_EQ(client.ReadQueryRecord(kWhere, &record, 0, nullptr), 0);
    auto lines = log.WideLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"ERROR\tWhen ExecuteSQL but not find Config Accessor");
    // A failed read names its SQL in the log line, while a failed statement names only the
    // operation.
    EXPECT_EQ(lines[1],
              L"ERROR\tWhen ReadQueryRecord :SELECT name FROM where_am_i but not find Config Accessor");
}

TEST_F(SQLClientTest, ScriptsRunThroughTheMetadataObject) {
    FakeMetadataObject metadata;
    app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
    COXSQLClient client;
    // A script isn't routed by position. The client hands it to the metadata object with the entry
    // point main, and the position travels along as the parameter PAM_SQLEXEPOS for the script
    // side to use.
    EXPECT_EQ(client.RunScriptSQL(L"function main(p) end", 2, nullptr), 1);
    EXPECT_EQ(metadata.lastScript, L"function main(p) end");
    EXPECT_EQ(metadata.lastEntry, L"main");
    COXObject params;
    ASSERT_EQ(params.FromXML(metadata.lastParams.GetString()), 1);
    EXPECT_EQ(params.GetValue(L"PAM_SQLEXEPOS"), L"2");

    COXXMLReturnError failure(0, L"line 3: boom");
    // An error document as the script's answer turns into return value 0, with its text going
    // unchanged to the caller and, behind a prefix, to the log.
    metadata.answer = failure.GetDoc();
    AppLogCapture log(3);
    CString error;
    EXPECT_EQ(client.RunScriptSQL(L"function main(p) end", 1, &error), 0);
    EXPECT_EQ(error, L"line 3: boom");
    auto lines = log.WideLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"ERROR\tRun script error:line 3: boom");
}

// Values read by earlier items were pasted into the SQL of later items ("WHERE n='@NAME@'"), so
// a value holding a quote changed the statement; they go as bound values now.
TEST_F(SQLClientTest, BatchReadsUseValuesReadBefore) {
    // Method 0 sends positions 1 and 3 to the same service, so one call list shows the order of
    // both items.
    SetMethod(0);
    RegisterService();
    service.record.SetAt(L"NAME", L"o'brien' OR '1'='1");
    COXSQLClient client;
    EXESQLITEM first, second;
    first.ItemFlag = 1;
    first.SQL = L"SELECT NAME FROM users";
    second.ItemFlag = 3;
    // The quotes around the placeholder belong to the replaced text: '@NAME@' becomes a bare ?,
    // since a question mark left inside quotes would be a literal and not a parameter.
    second.SQL = L"SELECT ID FROM t WHERE n='@NAME@'";
    CArray<EXESQLITEM*> items;
    items.Add(&second);  // an item of another position waits for the items of the call's position
    items.Add(&first);
    COXObject values;
    // With position 1 the item flagged 1 runs first although it's second in the list. Its NAME is
    // stored in values, and the item flagged 3 then picks it up from there.
    ASSERT_EQ(client.ReadBatchQuery(&items, &values, 1, nullptr), 1);
    EXPECT_EQ(values.GetValue(L"NAME"), L"o'brien' OR '1'='1");
    auto calls = service.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].sql, L"SELECT NAME FROM users");
    EXPECT_EQ(calls[1].sql, L"SELECT ID FROM t WHERE n=?");
    ASSERT_EQ(calls[1].values.size(), 1u);
    // The quotes in the value arrive unescaped and unchanged, because it's passed beside the
    // statement and never becomes part of the SQL text.
    EXPECT_EQ(calls[1].values[0], L"o'brien' OR '1'='1");
    EXPECT_EQ(calls[1].userId, 42);
}

TEST_F(SQLClientTest, ModuleRegistersTheSQLClient) {
    void* module = OpenModule("OvComClient.so");
    ASSERT_NE(module, nullptr) << dlerror();
    // The entry points are looked up by plain name, so the module must export them with C linkage
    // and exactly these signatures; the casts can't check that.
    auto init = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "InitApplicationModule"));
    auto after = reinterpret_cast<int (*)(IOXWinApp*, int)>(dlsym(module, "OnAfterAppLoadAllModule"));
    auto exiting = reinterpret_cast<int (*)()>(dlsym(module, "ApplicationExiting"));
    ASSERT_TRUE(init && after && exiting);
    // Without an application object the call must fail and register nothing, which the lookup on
    // the next line confirms.
    EXPECT_EQ(init(nullptr, 0), 0);
    EXPECT_EQ(app.QueryInterface(L"GUID_OVAPPSQLCLIENT"), nullptr);
    EXPECT_EQ(init(&app, 0), 1);
    ISQLClient* client = GetSQLClient();
    ASSERT_NE(client, nullptr);
    // The client made by the module must reach the same user database as a client built directly
    // in the tests above.
    EXPECT_EQ(client->ReadStringField(kWhere, L"NAME", 2, nullptr), L"user");
    EXPECT_NE(GetSQLBuilder(), nullptr);
    // The template and field classes are made by id.
    std::unique_ptr<CObject> resObject(app.CreateRuntimeObj(1001));
    std::unique_ptr<CObject> field(app.CreateRuntimeObj(1005));
    // These casts cross the module boundary and succeed only if the test and the module agree on
    // the type information of the interfaces.
    EXPECT_NE(dynamic_cast<IResObject*>(resObject.get()), nullptr);
    EXPECT_NE(dynamic_cast<ISysTableField*>(field.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ISysTableField*>(resObject.get()), nullptr) << "another class casts to null";
    // The metadata object, found as the interface.
    EXPECT_NE(dynamic_cast<COXClientObject*>(GetClientObject()), nullptr);
    EXPECT_EQ(after(&app, 0), 1);
    EXPECT_EQ(exiting(), 1);
    ResetServiceCaches();
    dlclose(module);
}

}  // namespace
