#include "OvComClient/services/OXScriptParser.h"
#include "SQLClientTestSupport.h"

namespace {

// The SQL functions through a real SQL client over the configuration database (SQLite).
class ScriptSQLTest : public SQLClientTest {
protected:
    void SetUp() override {
        SQLClientTest::SetUp();
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
    }

    CString Run(const wchar_t* body) {
        CString script;
        script.Format(L"function main() %s end", body);
        lua_tinker::COXScriptParser parser;
        return parser.RunScript(script, L"main", L"");
    }

    COXSQLClient client;
};

struct SqlCase {
    const char* name;
    const wchar_t* body;
    const wchar_t* expected;
};

TEST_F(ScriptSQLTest, FunctionsReachTheConfigurationDatabase) {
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
        CString reply = Run(row.body);
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
}

}  // namespace
