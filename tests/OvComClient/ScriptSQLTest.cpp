/*
 * Runs Lua snippets that define tables, execute statements and read records, and compares each
 * reply as one text. The database argument is 0 for the configuration database and 1 for the
 * application database, which is reached through a SQL service registered in its own test. The
 * table-driven tests run their rows in order over one database, so a row may need what an earlier
 * row left behind.
 */
#include "OvComServer/OvAppSQLServer.h"
#include "ScriptTestSupport.h"

namespace {

// The SQL functions through a real SQL client over the configuration database (SQLite).
class ScriptSQLTest : public SQLClientTest {
protected:
    void SetUp() override {
        SQLClientTest::SetUp();
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
    }

    COXSQLClient client;
};

// The body is placed inside a main function by RunMain; the expected text is what that function
// returns.
struct SqlCase {
    const char* name;
    const wchar_t* body;
    const wchar_t* expected;
};

// The rows build on each other: d is created, gets the column note, has it changed to remark and
// is finally renamed e. A row moved or run alone would not find its table.
TEST_F(ScriptSQLTest, TableDefinitionsAtTheConfigurationDatabase) {
    // A call wrapped in {} keeps its several results, so "1," is a success with an empty error
    // text. The renamed table gives "110": renamed, e exists, d does not.
    const SqlCase rows[] = {
        {"a column",
         L"ExecuteSQL('CREATE TABLE d (id INTEGER)', 0) "
         L"return table.concat({IsTableHasField('d', 'id', 0)}, ',') .. '|' .. IsTableHasField('d', 'x', 0)",
         L"1,|0"},
        {"a new column",
         L"return table.concat({CreateTableField('d', 'note', 0, 50, 0)}, ',') .. '|' .. "
         L"IsTableHasField('d', 'note', 0)",
         L"1,|1"},
        {"a changed column",
         L"return AlterTableField('d', 'note', 'remark', 0, 80, 0) .. IsTableHasField('d', 'remark', 0)",
         L"11"},
        {"a column dropped from a missing table", L"return DropTableField('nowhere', 'id', 0)", L"0"},
        {"a renamed table",
         L"return RenameTableName('d', 'e', 0) .. IsHasTable('e', 0) .. IsHasTable('d', 0)", L"110"},
    };
    for (const SqlCase& row : rows) {
        // Each row gets a new parser through RunMain, so Lua variables do not carry over; the
        // tables do.
        SCOPED_TRACE(row.name);
        CString reply = RunMain(row.body);
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
}

// The service has to be registered before the script runs, since the script's database argument 1
// leads to app.db.
TEST_F(ScriptSQLTest, ApplicationDatabaseThroughTheSQLService) {
    COvAppSQLServer sqlService;
    DBCONNINFO info;
    info.DatabaseType = 4;
    info.DBFilePath = m_folder / L"app.db";
    sqlService.SetAppDBConnInfo(0, &info);
    app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &sqlService);
    SetMethod(0);
    CString reply = RunMain(
        L"ExecuteSQL('CREATE TABLE a (id INTEGER, name TEXT)', 1) "
        L"local ok, n = ExecuteSQL(\"INSERT INTO a VALUES (1, '甲'), (2, 'b')\", 1) "
        L"local ok2, xml = ReadQueryRecords('SELECT id, name FROM a ORDER BY id', 1) "
        L"local s = COXRecordSet() s:FromXML(xml) "
        L"return table.concat({ok, n, ok2, s:GetCount(), s:GetAt(0):GetValue('name'), "
        L"ReadIntegerField('SELECT id FROM a WHERE id = 2', 'id', 1), ReadIntegerField('SELECT id FROM a "
        L"WHERE id = 3', 'id', 1)}, ',')");
    // The connections are given up while the service still exists, before the fixture is torn
    // down.
    sqlService.ReleaseAllConnections();
    // Reads as: statement done, 2 rows inserted, query done, 2 records, first name, id 2 found,
    // and -1 for the id that no row has.
    EXPECT_EQ(reply, L"1,2,1,2,甲,2,-1") << reply.ToUtf8();
}

// The first row creates t and appends 'x' to both names, which is why later rows read "ax" and
// "中x".
TEST_F(ScriptSQLTest, FunctionsReachTheConfigurationDatabase) {
    // "12ax2" is success, 2 records, the first name and the second id; 'NAME' finds the column
    // name whatever its letter case. In the paging row one record fills a page, so the 2 records
    // make 2 pages. An integer field without a row reads -1, and a query without records succeeds
    // with empty text.
    const SqlCase rows[] = {
        {"statements and counts",
         L"local a = ExecuteSQL('CREATE TABLE t (id INTEGER, name TEXT)', 0) "
         L"ExecuteSQL(\"INSERT INTO t VALUES (1, 'a')\", 0) ExecuteSQL(\"INSERT INTO t VALUES (2, '中')\", "
         L"0) "
         L"local b = {ExecuteSQL(\"UPDATE t SET name = name || 'x'\", 0)} "
         L"return a .. '|' .. table.concat(b, ',')",
         L"1|1,2,"},
        {"a failing statement",
         L"local ok, n, e = ExecuteSQL('INSERT INTO nowhere VALUES (1)', 0) "
         L"return ok .. n .. tostring(e:find('nowhere') ~= nil)",
         L"00true"},
        {"one record",
         L"local ok, xml = ReadQueryRecord('SELECT name FROM t WHERE id = 2', 0) "
         L"local r = COXRecord() r:FromXML(xml) return ok .. r:GetValue('name')",
         L"1中x"},
        {"records into a record set",
         L"local ok, xml = ReadQueryRecords('SELECT id, name FROM t ORDER BY id', 0) local s = "
         L"COXRecordSet() "
         L"s:FromXML(xml) return ok .. s:GetCount() .. s:GetAt(0):GetValue('NAME') .. "
         L"s:GetAt(1):GetValue('id')",
         L"12ax2"},
        {"no records",
         L"local ok, xml = ReadQueryRecords('SELECT id FROM t WHERE id > 9', 0) return ok .. '[' .. xml .. "
         L"']'",
         L"1[]"},
        {"a query error",
         L"local ok, e = ReadQueryRecords('SELECT * FROM nowhere', 0) return ok .. tostring(#e > 0)",
         L"0true"},
        {"the first page",
         L"local ok, xml, page, pages, count = ReadQueryPageRecords('SELECT id FROM t ORDER BY id', 0, 1) "
         L"local s = COXRecordSet() s:FromXML(xml) return table.concat({ok, s:GetCount(), "
         L"s:GetAt(0):GetValue('ID'), "
         L"page, pages, count}, ',')",
         L"1,1,1,1,2,2"},
        {"fields",
         L"return ReadIntegerField('SELECT id FROM t WHERE id = 99', 'id', 0) .. ',' .. "
         L"ReadIntegerField('SELECT id FROM t WHERE id = 2', 'id', 0) .. ',' .. "
         L"ReadStringField('SELECT name FROM t WHERE id = 1', 'name', 0)",
         L"-1,2,ax"},
        {"tables",
         L"return table.concat({IsHasTable('t', 0)}, ',') .. '|' .. "
         L"table.concat({CreateDBTable('CREATE TABLE u (a INT)', 0)}, ',') .. '|' .. IsHasTable('u', 0)",
         L"1,|1,|1"},
    };
    for (const SqlCase& row : rows) {
        SCOPED_TRACE(row.name);
        CString reply = RunMain(row.body);
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
}

}  // namespace
