/*
 * Lets one Lua script add, change and read back a record of the template NEWS, which is described
 * in the metadata double and has a real table in the configuration database. The fixture registers
 * client, metadata and builder before the script runs, because the record functions work through
 * them together.
 */
#include "OvComClient/services/OXSQLBuilder.h"
#include "ScriptTestSupport.h"
#include "common/FakeTemplateMetadata.h"

namespace {

// Records by resource template through the SQL client, the metadata stand-in and the builder, on
// the configuration database (SQLite).
class ScriptRecordTest : public SQLClientTest {
protected:
    void SetUp() override {
        SQLClientTest::SetUp();
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
        app.SetAppRunTimeParam(L"CfgDatabaseType", L"4");
        metadata.AddTemplate(7, L"NEWS", L"NEWS", L"ID",
                             {FieldRow(1, L"ID", 2), FieldRow(2, L"TITLE", 0, 200)});
        CString error;
        // A failure here is fatal in SetUp, so the test body does not run without its tables.
        ASSERT_TRUE(
            config->ExecuteSQL(L"CREATE TABLE NEWS(ID INT, TITLE VARCHAR(200))", &error, nullptr) &&
            config->ExecuteSQL(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50), "
                               L"MAXRECDID INT)",
                               &error, nullptr))
            << error.ToUtf8();
    }

    COXSQLClient client;
    FakeTemplateMetadata metadata;
    COXSQLBuilder builder;
};

TEST_F(ScriptRecordTest, AddAndUpdateRecordsOfATemplate) {
    // The id 0 asks for a new one, and the returned id then leads the update and the read. For the
    // unknown template the id 5 comes back unchanged.
    CString reply = RunLua(
        L"function main()\n"
        L"  local ok, id, e = AddNewTableRecord('news', 0, 0, 0, '<ROOT><TITLE>first</TITLE></ROOT>')\n"
        L"  local ok2, e2 = UpdateTableRecord('NEWS', 0, 0, id, '<ROOT><TITLE>changed</TITLE></ROOT>')\n"
        L"  local title = ReadStringField('SELECT TITLE FROM NEWS WHERE ID = ' .. id, 'TITLE', 0)\n"
        L"  local ok3, id3, e3 = AddNewTableRecord('NONE', 0, 0, 5, '<ROOT><TITLE>x</TITLE></ROOT>')\n"
        L"  return table.concat({ok, tostring(id > 0), e, ok2, e2, title, ok3, id3, e3}, ',')\n"
        L"end\n");
    // The new id enters as the test id > 0, so the reply does not depend on the number given.
    EXPECT_EQ(reply, L"1,true,,1,,changed,0,5,") << reply.ToUtf8();
}

}  // namespace
