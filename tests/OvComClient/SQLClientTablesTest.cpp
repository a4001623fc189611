// The SQL client's table definitions, resource records, record checks and bound forms.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "SQLClientTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/FakeTemplateMetadata.h"
#include "common/NullServices.h"

namespace {

// Copies the converted text into a std::string, so the result outlives the temporary that ToUtf8
// returns and can be streamed into a gtest message.
std::string Utf8Of(const CString& text) {
    return text.ToUtf8().GetString();
}

// The smallest answer these tests use for a remote success: a PAM_RESULT of 1 and nothing else.
const wchar_t kOk[] = L"<ROOT><PAM_RESULT>1</PAM_RESULT></ROOT>";

// An accessor that records which table-definition operation reached it.
class RecordingAccessor : public CObject, public NullDataAccessor {
public:
    using NullDataAccessor::ExecuteSQL;
    using NullDataAccessor::ReadQueryRecords;
    using NullDataAccessor::ReadRecord;

    // Like the other overrides, it answers 1 through Note and leaves the error text alone, so a
    // client result of 1 with a new entry in calls means the accessor was reached.
    int IsTableHasField(const wchar_t* table, const wchar_t*, CString*) override {
        return Note(L"IsTableHasField", table);
    }
    int AddColumn(const wchar_t* table, const wchar_t*, int, int, CString*) override {
        return Note(L"AddColumn", table);
    }
    int RenameTable(const wchar_t* table, const wchar_t*, CString*) override {
        return Note(L"RenameTable", table);
    }
    int ChangeColumn(const wchar_t* table, const wchar_t*, const wchar_t*, int, int, CString*) override {
        return Note(L"ChangeColumn", table);
    }
    int DropColumn(const wchar_t* table, const wchar_t*, CString*) override {
        return Note(L"DropColumn", table);
    }
    int GetTableFields(const wchar_t* table, CArray<COXField*>*, CString*) override {
        return Note(L"GetTableFields", table);
    }
    int DropTable(const wchar_t* table, CString*) override { return Note(L"DropTable", table); }
    // Hands out record id 9. The service double is set to hand out 57 in the test that adds
    // records, so the id alone tells which of the two routes an add took.
    int AddResRecord(int, int* recordId, COXObject*, CString*) override {
        *recordId = 9;
        return Note(L"AddResRecord", L"");
    }
    // Record operations get a resource id and no table name, so they note an empty table and their
    // entry ends in a space, as in "UpdateResRecord ".
    int UpdateResRecord(int, int, COXObject*, CString*) override { return Note(L"UpdateResRecord", L""); }
    int DeleteResRecord(int, int, CString*) override { return Note(L"DeleteResRecord", L""); }

    // One entry per call in order of arrival, as operation, space, table: DropTable on T1 gives
    // "DropTable T1". Nothing clears it, so tests that loop compare sizes before and after a call.
    std::vector<CString> calls;

private:
    // Records the call and supplies the success value 1 that each override passes on.
    int Note(const wchar_t* operation, const wchar_t* table) {
        calls.push_back(CString(operation) + L" " + table);
        return 1;
    }
};

// One table-definition operation: its call, the accessor operation and service operation it
// reaches, the remote action's elements.
struct TableOp {
    // Serves two routes: it is the operation name expected at the service and also the action name
    // expected at the transport. The accessor's name for the same work can differ, as with
    // CreateTableField and AddColumn.
    const wchar_t* action;
    const wchar_t* accessorOperation;
    // The position is left open so that one row can be run on every route; the other arguments are
    // fixed in the lambda.
    std::function<int(ISQLClient&, int position)> call;
    // The elements that must be in the remote document, numbers written as text: a length of 50 is
    // expected as "50". PAM_USERID is checked separately because it is the same for each
    // operation.
    std::map<CString, CString> elements;
};

// Builds a new table on each call. Every row passes T1 as its first table name, which the accessor
// and service checks rely on; a row for another table would need those checks changed.
std::vector<TableOp> TableOps() {
    return {
        {L"IsTableHasField",
         L"IsTableHasField",
         [](ISQLClient& c, int p) { return c.IsTableHasField(L"T1", L"F1", p, nullptr); },
         {{L"TABLENAME", L"T1"}, {L"FIELDNAME", L"F1"}}},
        {L"CreateTableField",
         L"AddColumn",
         [](ISQLClient& c, int p) { return c.CreateTableField(L"T1", L"F1", 0, 50, p, nullptr); },
         {{L"TABLENAME", L"T1"}, {L"FIELDNAME", L"F1"}, {L"FIELDTYPE", L"0"}, {L"FIELDLEN", L"50"}}},
        {L"RenameTableName",
         L"RenameTable",
         [](ISQLClient& c, int p) { return c.RenameTableName(L"T1", L"T2", p, nullptr); },
         {{L"OLDTABLENAME", L"T1"}, {L"NEWTABLENAME", L"T2"}}},
        {L"AlterTableField",
         L"ChangeColumn",
         [](ISQLClient& c, int p) { return c.AlterTableField(L"T1", L"F1", L"F2", 2, 4, p, nullptr); },
         {{L"TABLENAME", L"T1"},
          {L"OLDFIELDNAME", L"F1"},
          {L"NEWFIELDNAME", L"F2"},
          {L"NEWFIELDTYPE", L"2"},
          {L"NEWFIELDLEN", L"4"}}},
        {L"DropTableField",
         L"DropColumn",
         [](ISQLClient& c, int p) { return c.DropTableField(L"T1", L"F1", p, nullptr); },
         {{L"TABLENAME", L"T1"}, {L"FIELDNAME", L"F1"}}},
        {L"GetTableFields",
         L"GetTableFields",
         [](ISQLClient& c, int p) {
             // The caller owns the fields that GetTableFields puts into the array, so they are
             // deleted here before the array goes. With the recording accessor the array stays
             // empty and the loop does nothing.
             CArray<COXField*> fields;
             int ok = c.GetTableFields(L"T1", &fields, p, nullptr);
             for (COXField* field : fields)
                 delete field;
             return ok;
         },
         {{L"TABLENAME", L"T1"}}},
        {L"DropDBTable",
         L"DropTable",
         [](ISQLClient& c, int p) { return c.DropDBTable(L"T1", p, nullptr); },
         {{L"TABLENAME", L"T1"}}},
    };
}

// Puts recorders in place of the two SQLite accessors, so a test can see which one a call reached
// without touching a database. Tests that need real rows register config and userData again and
// reset the caches.
class SQLClientTablesTest : public SQLClientTest {
protected:
    void SetUp() override {
        // Must come first: the base class registers its SQLite accessors under the same two names,
        // and would otherwise replace the recorders.
        SQLClientTest::SetUp();
        app.RegisterInterface(L"GUID_APPCFGACCESSOR", &configRecorder);
        app.RegisterInterface(L"GUID_USERDATAACCESSOR", &userRecorder);
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        // Needed after the registrations, so that no service looked up earlier stays in use in
        // place of the recorders.
        ResetServiceCaches();
    }

    // Plain members, so nothing releases them. The base TearDown resets the service caches before
    // they are destroyed.
    RecordingAccessor configRecorder, userRecorder;
    FakeTemplateMetadata metadata;
};

// With method 0 the position picks the route: 0 goes to the configuration accessor, 2 to the
// user-data accessor, 1 and 3 to the service. Each operation is run at all four.
TEST_F(SQLClientTablesTest, TableDefinitionsReachTheAccessorOrTheService) {
    SetMethod(0);
    RegisterService();
    for (const TableOp& op : TableOps()) {
        SCOPED_TRACE(Utf8Of(op.action));
        for (int position : {0, 1, 2, 3}) {
            SCOPED_TRACE(position);
            COXSQLClient client;
            // The doubles keep their calls across the whole loop, so each round is measured
            // against the counts taken here.
            size_t config = configRecorder.calls.size(), user = userRecorder.calls.size();
            size_t served = service.Calls().size();
            EXPECT_EQ(op.call(client, position), 1);
            RecordingAccessor* accessor = position == 0   ? &configRecorder
                                          : position == 2 ? &userRecorder
                                                          : nullptr;
            // Both recorders are checked in each round, so a call that reaches the wrong accessor,
            // or both, shows up. At position 2, for example, config must stay the same and user
            // must grow by one.
            EXPECT_EQ(configRecorder.calls.size(), config + (position == 0 ? 1 : 0));
            EXPECT_EQ(userRecorder.calls.size(), user + (position == 2 ? 1 : 0));
            if (accessor) {
                EXPECT_EQ(accessor->calls.back(), CString(op.accessorOperation) + L" T1");
            } else {
                // An ASSERT, because the lines below read the last call and would look at an old
                // one, or at none, if the service had not been reached.
                ASSERT_EQ(service.Calls().size(), served + 1);
                EXPECT_EQ(service.Calls().back().operation, op.action);
                // For table definitions the service double keeps the table name in its sql member.
                EXPECT_EQ(service.Calls().back().sql, L"T1");
                // 42 is the user of the fixture's permission client. No test passes a user id, so
                // the client must have fetched it from there.
                EXPECT_EQ(service.Calls().back().userId, 42);
            }
        }
    }
    EXPECT_TRUE(transport.Calls().empty());
}

// With method 1 the operations go out as documents. The fake transport picks its answer by action
// name, so each one is given a success answer before the first call.
TEST_F(SQLClientTablesTest, RemoteTableDefinitionsSendTheirDocuments) {
    SetMethod(1);
    RegisterTransport();
    for (const TableOp& op : TableOps())
        transport.answers[op.action] = kOk;
    for (const TableOp& op : TableOps()) {
        SCOPED_TRACE(Utf8Of(op.action));
        COXSQLClient client;
        // GetTableFields must also give 1 here, although its answer holds no record list: no
        // fields is a success, not an error.
        EXPECT_EQ(op.call(client, 3), 1);
        const FakeTransport::Call call = transport.Calls().back();
        EXPECT_EQ(call.service, L"GUID_OVSQLICESERVER");
        EXPECT_EQ(call.action, op.action);
        // Only the listed elements are compared; further elements in the document do not fail the
        // test.
        for (const auto& [key, value] : op.elements)
            EXPECT_EQ(Param(call.document, key), value) << Utf8Of(key);
        EXPECT_EQ(Param(call.document, L"PAM_USERID"), L"42");
    }
    // One document per operation, so seven for the present table; an operation that sent a second
    // request would fail here.
    EXPECT_EQ(transport.Calls().size(), TableOps().size());
}

TEST_F(SQLClientTablesTest, RemoteTableFieldsComeFromTheRecordList) {
    SetMethod(1);
    RegisterTransport();
    // The answer is built with the project's own XML classes, one record per table field, rather
    // than written out as text.
    COXRecordSet rows;
    for (const wchar_t* name : {L"ID", L"TITLE"}) {
        auto* row = new COXObject;
        row->SetAt(L"FieldName", name);
        // The type travels as text and must come back as the number 2 in the COXField.
        row->SetAt(L"FieldType", L"2");
        rows.Add(row);
    }
    COXXMLResult answer;
    answer.FillWithProps(rows, L"RECORD", 1);
    transport.answers[L"GetTableFields"] = answer.GetDoc();
    COXSQLClient client;
    CArray<COXField*> fields;
    ASSERT_EQ(client.GetTableFields(L"T1", &fields, 1, nullptr), 1);
    // Stops the test when the count is wrong, because fields[1] is read next.
    ASSERT_EQ(fields.GetSize(), 2);
    EXPECT_EQ(CString(fields[1]->GetFieldName()), L"TITLE");
    EXPECT_EQ(fields[1]->GetFieldType(), 2);
    // The client creates the fields but the caller has to delete them.
    for (COXField* field : fields)
        delete field;
}

// A bad answer must give both result 0 and a text. The first two texts come from the client and
// mean that the communication server did not answer and that the returned data is invalid; the
// third is the server's own ERRORSTRING passed on.
TEST_F(SQLClientTablesTest, RemoteAnswersThatAreNotUsableFailWithAText) {
    SetMethod(1);
    RegisterTransport();
    struct Case {
        const char* name;
        const wchar_t* answer;
        const wchar_t* error;
    };
    const Case cases[] = {
        {"no response", L"", L"通信服务器没有应答"},
        {"not a document", L"<ROOT><PAM_RESULT>1</PAM_RES", L"无效的返回数据"},
        {"error document",
         L"<ERROR><ERRORCODE>0</ERRORCODE><ERRORSTRING>no such table</ERRORSTRING>"
         L"<SUCCESSFLAG>0</SUCCESSFLAG></ERROR>",
         L"no such table"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Replaces the answer of the previous case under the same action, so the cases do not mix.
        transport.answers[L"DropDBTable"] = row.answer;
        COXSQLClient client;
        CString error;
        EXPECT_EQ(client.DropDBTable(L"T1", 1, &error), 0);
        EXPECT_EQ(error, row.error);
    }
}

// With method 0 and no service registered the calls fail instead of turning to another route.
TEST_F(SQLClientTablesTest, WithoutAServiceInProcessModeTableDefinitionsFail) {
    SetMethod(0);
    COXSQLClient client;
    EXPECT_EQ(client.CreateTableField(L"T1", L"F1", 0, 10, 1, nullptr), 0);
    // Starts at -1, a value that is neither "not found" nor a record id, to show that a failed
    // check leaves the output unwritten.
    int found = -1;
    EXPECT_EQ(client.CheckIsHasRecord(1, 0, 0, nullptr, 1, &found, nullptr), 0);
    EXPECT_EQ(found, -1);
}

// Builds the server's reply to an add. The record is turned into text first and then carried as
// one string parameter, so it is a document inside a document; PAM_RESULT holds the new key.
CString AddAnswer(int id, const wchar_t* title) {
    COXObject record;
    record.SetAt(L"TITLE", title);
    record.SetAt(L"ID", COXStringHelper::toString(id));
    COXXMLParam answer;
    answer.SetIntParam(L"PAM_RESULT", id);
    answer.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&record));
    return answer.GetXML();
}

// PAM_RESULT is the new key here, not just a flag. 57 gives result 1, record id 57 and the
// server's TITLE; 0 gives result 0, and the caller's record keeps "mine".
TEST_F(SQLClientTablesTest, RemoteAddTakesTheServersKeyAndValues) {
    SetMethod(1);
    RegisterTransport();
    struct Case {
        const char* name;
        int answeredId;
        int result;
    };
    for (const Case& row : {Case{"PAM_RESULT 0", 0, 0}, Case{"PAM_RESULT 57", 57, 1}}) {
        SCOPED_TRACE(row.name);
        transport.answers[L"AddNewResTableRecord"] = AddAnswer(row.answeredId, L"from server");
        COXSQLClient client;
        COXObject record;
        record.SetAt(L"TITLE", L"mine");
        // A starting id that matches neither answer. It has to be sent as PAM_RESINSTID, and it is
        // overwritten even when the add fails: with answer 0 it ends as 0.
        int recordId = 3;
        EXPECT_EQ(client.AddNewResTableRecord(5, &recordId, &record, 1, 0, nullptr, nullptr), row.result);
        EXPECT_EQ(recordId, row.answeredId);
        EXPECT_EQ(record.GetValue(L"TITLE"), row.result ? L"from server" : L"mine");
        const FakeTransport::Call call = transport.Calls().back();
        EXPECT_EQ(Param(call.document, L"PAM_RESID"), L"5");
        EXPECT_EQ(Param(call.document, L"PAM_RESINSTID"), L"3");
        // Expected to be 0 although the call's position argument is 1, so the two must not be
        // taken for the same value.
        EXPECT_EQ(Param(call.document, L"PAM_RESPOSITION"), L"0");
        EXPECT_EQ(Param(call.document, L"PAM_USERID"), L"42");
        COXObject sent;
        // Parses the sent properties back into a record, so the check does not depend on how the
        // text is laid out.
        ASSERT_EQ(COXStringHelper::ParseProperty(Param(call.document, L"PAM_RESINSTPROPS"), &sent, 1), 1);
        EXPECT_EQ(sent.GetValue(L"TITLE"), L"mine");
    }
}

// The server's error code reaches the caller unchanged, and it decides about logging: code 1
// leaves the log empty, code 0 adds one line. The add itself returns 0 for both.
TEST_F(SQLClientTablesTest, RemoteAddErrorCodesAndLogLines) {
    SetMethod(1);
    RegisterTransport();
    const wchar_t hash[] = L"E10ADC3949BA59ABBE56E057F20F883E";
    COXObject user;
    user.SetAt(L"LOGONNAME", L"alice");
    user.SetAt(L"LOGONPSWD", hash);
    for (int code : {1, 0}) {
        SCOPED_TRACE(code);
        // Made anew in each round, so the line count belongs to one code only.
        AppLogCapture log(3);
        transport.answers[L"AddNewResTableRecord"] = COXXMLReturnError(code, L"refused").GetDoc();
        COXSQLClient client;
        // -1 is neither of the two codes, so an errorCode that was never written cannot pass.
        int recordId = 0, errorCode = -1;
        CString error;
        EXPECT_EQ(client.AddNewResTableRecord(5, &recordId, &user, 1, 0, &error, &errorCode), 0);
        EXPECT_EQ(errorCode, code);
        EXPECT_EQ(error, L"refused");
        EXPECT_EQ(log.Lines().size(), code == 1 ? 0u : 1u) << "a duplicate is no error line";
    }
    // No response: the line shows the record with its password hash masked.
    transport.answers.erase(L"AddNewResTableRecord");
    AppLogCapture log(3);
    COXSQLClient client;
    int recordId = 0;
    EXPECT_EQ(client.AddNewResTableRecord(5, &recordId, &user, 1, 0, nullptr, nullptr), 0);
    std::vector<CString> lines = log.WideLines();
    // Exactly one line is wanted, and it must exist before lines[0] is read.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].Find(L"When AddNewResTableRecord :5 But No Response,Record:"), -1) << Utf8Of(lines[0]);
    EXPECT_NE(lines[0].Find(L"alice"), -1);
    // The logon name may be in the line but the hash must not, so both are checked: a line without
    // any record would pass this check alone.
    EXPECT_EQ(lines[0].Find(hash), -1) << Utf8Of(lines[0]);
}

TEST_F(SQLClientTablesTest, RecordsAndChecksByRoute) {
    RegisterService();
    RegisterTransport();
    transport.answers[L"DeleteResTableRecord"] = kOk;
    transport.answers[L"UpdateResTableRecord"] = kOk;
    // For a check, PAM_RESULT is the id of the record found. The client returns 1 and passes 57
    // out through found.
    transport.answers[L"CheckIsHasRecord"] = L"<ROOT><PAM_RESULT>57</PAM_RESULT></ROOT>";
    COXObject record;
    record.SetAt(L"TITLE", L"t");

    // Method 2 at position 3: an update does nothing, a delete goes remote.
    SetMethod(2);
    {
        // Each part makes its client after SetMethod, the order the fixture is built for.
        COXSQLClient client;
        EXPECT_EQ(client.UpdateResTableRecord(5, 7, &record, 3, 0, nullptr, nullptr), 0);
        EXPECT_EQ(transport.CallsOf(L"UpdateResTableRecord"), 0);
        EXPECT_EQ(client.DeleteResTableRecord(5, 7, 3, 0, nullptr), 1);
        EXPECT_EQ(transport.CallsOf(L"DeleteResTableRecord"), 1);
        EXPECT_EQ(Param(transport.Calls().back().document, L"PAM_RESINSTID"), L"7");
    }
    // Method 1: the check goes remote, as text elements without a user id.
    SetMethod(1);
    {
        COXSQLClient client;
        int found = 0;
        EXPECT_EQ(client.CheckIsHasRecord(5, 0, 1, &record, 1, &found, nullptr), 1);
        EXPECT_EQ(found, 57);
        const FakeTransport::Call call = transport.Calls().back();
        EXPECT_EQ(Param(call.document, L"PAM_ADDNEWFLAG"), L"1");
        EXPECT_EQ(Param(call.document, L"PAM_USERID"), L"");
    }
    // Method 0: the checks go to the service even at position 0; records by route.
    SetMethod(0);
    COXSQLClient client;
    // The service double gives this number both as the record found and as the id of an added
    // record.
    service.nextId = 57;
    int found = 0;
    EXPECT_EQ(client.CheckIsHasRecord(5, 0, 0, &record, 1, &found, nullptr), 1);
    EXPECT_EQ(found, 57);
    EXPECT_EQ(client.CheckRecordIsValid(5, 0, 2, &record, nullptr), 1);
    int recordId = 0;
    // Position 1 takes the service and gives its 57; the same call at position 0 below takes the
    // configuration accessor and gives 9.
    EXPECT_EQ(client.AddNewResTableRecord(5, &recordId, &record, 1, 0, nullptr, nullptr), 1);
    EXPECT_EQ(recordId, 57);
    EXPECT_EQ(client.AddNewResTableRecord(5, &recordId, &record, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(recordId, 9);
    EXPECT_EQ(client.UpdateResTableRecord(5, 7, &record, 2, 0, nullptr, nullptr), 1);
    EXPECT_EQ(client.DeleteResTableRecord(5, 7, 3, 0, nullptr), 1);
    std::vector<CString> operations;
    for (const FakeSQLService::Call& call : service.Calls())
        operations.push_back(call.operation);
    // The whole list is compared, in order. The add at position 0 and the update at position 2 are
    // missing from it because they went to the recorders, which are checked next.
    EXPECT_EQ(operations, (std::vector<CString>{L"CheckIsHasRecord", L"CheckRecordIsValid",
                                                L"AddNewResTableRecord", L"DeleteResTableRecord"}));
    EXPECT_EQ(configRecorder.calls, std::vector<CString>{L"AddResRecord "});
    EXPECT_EQ(userRecorder.calls, std::vector<CString>{L"UpdateResRecord "});
}

// Template 5 has an empty key field name. Reading a record then fails with a text saying that no
// primary key field is defined.
TEST_F(SQLClientTablesTest, RecordNamesAndTemplatesWithoutAKey) {
    metadata.AddTemplate(5, L"NEWS", L"where_am_i", L"", {FieldRow(1, L"NAME", 0, 20)});
    COXSQLClient client;
    CString error;
    COXObject record;
    EXPECT_EQ(client.ReadResTableRecord(5, 1, 0, 0, &record, &error), 0);
    EXPECT_EQ(error, L"未定义主键字段");
    EXPECT_EQ(client.GetResInstName(5, 0, 0, nullptr), L"");
    // The one lookup is that of ReadResTableRecord above; GetResInstName must not add a second.
    EXPECT_EQ(metadata.resObjectLookups, 1) << "record id 0 reads nothing";

    // With name and key fields, the name comes from the record's row.
    app.RegisterInterface(L"GUID_APPCFGACCESSOR", dynamic_cast<CObject*>(config));
    ResetServiceCaches();
    ASSERT_EQ(config->ExecuteSQL(L"CREATE TABLE named (ID INT, NAME TEXT)", nullptr, nullptr), 1);
    ASSERT_EQ(config->ExecuteSQL(L"INSERT INTO named (ID, NAME) VALUES (3, 'third')", nullptr, nullptr), 1);
    // The row describes template 6 and the dictionary row names its table, key and name fields.
    // Record 3 is therefore found by ID=3 and its NAME, "third", is the answer.
    COXObject row = Row({{L"SYSRESID", L"6"}, {L"SYSRESCODE", L"NAMED"}, {L"TABLENAME", L"named"}});
    COXObject dict = Row({{L"TABLENAME", L"named"}, {L"KEYFIELDNAME", L"ID"}, {L"NAMEFIELDNAME", L"NAME"}});
    metadata.AddTemplate(row, dict, {FieldRow(1, L"ID", 2), FieldRow(2, L"NAME", 0, 20)});
    EXPECT_EQ(client.GetResInstName(6, 3, 0, nullptr), L"third");
}

TEST_F(SQLClientTablesTest, BoundFormsTakeValuesOnEveryRoute) {
    app.RegisterInterface(L"GUID_APPCFGACCESSOR", dynamic_cast<CObject*>(config));
    app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(userData));
    ResetServiceCaches();
    // A quote, a backslash, a question mark and Chinese text: characters that would change or
    // break the statement if the value were pasted into it, or if its question mark were taken for
    // another placeholder.
    const CString tricky = L"o'brien \\ ? 中文";
    CStringArray values;
    values.Add(tricky);
    COXSQLClient client;
    // Positions 0 and 2 are two separate SQLite files, each starting with one row, so the same
    // insert and counts hold for both.
    for (int position : {0, 2}) {
        SCOPED_TRACE(position);
        CString error;
        int affected = 0;
        EXPECT_EQ(client.ExecuteSQL(L"INSERT INTO where_am_i (name) VALUES (?)", values, position, &error,
                                    &affected),
                  1)
            << Utf8Of(error);
        EXPECT_EQ(affected, 1);
        EXPECT_EQ(client.ReadStringField(L"SELECT name FROM where_am_i WHERE name=?", values, L"NAME",
                                         position, nullptr),
                  tricky);
        // The table now has two rows, the one from the fixture and the one just inserted. Only the
        // fixture's row differs from the bound value, so N is 1.
        EXPECT_EQ(client.ReadIntegerField(L"SELECT COUNT(*) AS N FROM where_am_i WHERE name<>?", values, L"N",
                                          position, nullptr),
                  1);
    }

    SetMethod(0);
    RegisterService();
    {
        COXSQLClient inProcess;
        EXPECT_EQ(inProcess.ExecuteSQL(L"DELETE FROM t WHERE a=?", values, 1, nullptr, nullptr), 1);
        ASSERT_FALSE(service.Calls().empty());
        // The value reaches the service beside the statement, unescaped and exactly as given.
        EXPECT_EQ(service.Calls().back().values, std::vector<CString>{tricky});
        EXPECT_EQ(service.Calls().back().userId, 42);
    }
    // The remote route carries the values with the statement.
    SetMethod(1);
    RegisterTransport();
    transport.answers[L"ExecuteSQL"] = kOk;
    COXSQLClient remote;
    CString error;
    EXPECT_EQ(remote.ExecuteSQL(L"DELETE FROM t WHERE a=?", values, 1, &error, nullptr), 1) << Utf8Of(error);
    ASSERT_EQ(transport.Calls().size(), 1u);
    const FakeTransport::Call call = transport.Calls().back();
    EXPECT_EQ(call.action, L"ExecuteSQL");
    // The statement keeps its placeholder; the values go in elements of their own, with their
    // count.
    EXPECT_EQ(Param(call.document, L"SQL"), L"DELETE FROM t WHERE a=?");
    EXPECT_EQ(Param(call.document, L"PAM_SQLVALUECOUNT"), L"1");
    // The Param helper reads a single string, so the document is parsed again here to get at the
    // array.
    COXXMLParam sent;
    ASSERT_TRUE(sent.InitFromXML(call.document));
    CStringArray carried;
    sent.GetStringArrayParam(L"PAM_SQLVALUES", &carried);
    ASSERT_EQ(carried.GetSize(), 1);
    EXPECT_EQ(carried[0], tricky);
}

}  // namespace
