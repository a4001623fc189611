// The SQL lookup of a field on an SQLite application database through the real SQL client: page
// values are bound, never pasted into the statement.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/SQLClientTestSupport.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvSpiderMod/OvSpiderMod.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"

namespace {

// The fixture starts the spider module on the application object, points the SQL service at an
// SQLite file in the test's folder, and registers service and client under the names by which they
// are looked up. The connection has to be set before the client runs its first statement, as the
// table is created through that same client.
class SpiderFieldsSQLTest : public SQLClientTest {
protected:
    void SetUp() override {
        SQLClientTest::SetUp();
        ASSERT_EQ(InitApplicationModule(&app, 0), 1);
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = m_folder / L"app.db";
        sqlService.SetAppDBConnInfo(0, &info);
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &sqlService);
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &client);
        SetMethod(0);
        CString error;
        ASSERT_TRUE(client.ExecuteSQL(L"CREATE TABLE people (id INTEGER, name TEXT)", 1, &error, nullptr));
        // The doubled quote is SQL's way to write one quote, so the stored name is O'Brien.
        ASSERT_TRUE(
            client.ExecuteSQL(L"INSERT INTO people VALUES (7, 'O''Brien'), (8, 'Ann')", 1, &error, nullptr));
        // This switch turns on the lookup of field values by SQL. TearDown empties it again so
        // that the setting does not outlast the test.
        SetSpiderModParam(L"PAM_SPIDER_HASGETVALBYSSQL", L"1");
    }
    void TearDown() override {
        SetSpiderModParam(L"PAM_SPIDER_HASGETVALBYSSQL", L"");
        sqlService.ReleaseAllConnections();
        SQLClientTest::TearDown();
    }

    COvAppSQLServer sqlService;
    COXSQLClient client;
};

TEST_F(SpiderFieldsSQLTest, PageValuesAreBound) {
    IOXSpiderSite* site = dynamic_cast<IOXSpiderSite*>(app.CreateRuntimeObj(6001));
    ASSERT_NE(site, nullptr);
    site->SetSYSRESID(7);
    ISpiderSiteField* author = site->AddSiteField(L"AUTHOR", 0, 7);
    ASSERT_NE(author, nullptr);
    author->SetExtractFieldMethod(2);
    author->SetExtractParam1(L"<b>");
    author->SetExtractParam2(L"</b>");
    CSysResObject resource;
    COXRecordSet rows;
    // AddRecord returns the new row's index, which GetAt turns into the row to fill.
    COXObject* row = rows.GetAt(rows.AddRecord(L""));
    row->SetAt(L"FieldID", L"1");
    row->SetAt(L"FieldName", L"AUTHOR");
    row->SetAt(L"FieldType", L"0");
    ASSERT_EQ(resource.LoadTableFields(&rows), 1);

    struct Case {
        const char* name;
        const wchar_t* page;
        const wchar_t* expected;
    };
    // Pasted into the statement, the first value would end the string literal early. The second
    // would make the condition name = 'x' OR '1'='1', which is true for both people. Bound, each
    // is compared as a whole name: O'Brien finds id 7, the other finds nobody.
    const Case cases[] = {
        {"a quote in the value", L"<b>O'Brien</b>", L"7"},
        {"a value that would widen the statement", L"<b>x' OR '1'='1</b>", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CURLItem item;
        item.m_strURL = L"http://example.test/a.html";
        CString html = c.page;
        COXObject records;
        SpiderObjects::COXExtractContext context;
        context.m_pURLItem = &item;
        context.m_pHtml = &html;
        context.m_pResObject = &resource;
        context.m_pRecordValues = &records;
        // The name between the @ signs refers to the AUTHOR field. The record values are still
        // empty, so its value comes from the page, cut out between the two tags set above.
        EXPECT_EQ(COvSpiderHelper::DoGetFieldValueBySQL(site, &context,
                                                        L"SELECT id FROM people WHERE name = '@AUTHOR@'"),
                  c.expected);
    }
    // The site came from CreateRuntimeObj and is released only after the last lookup that uses it.
    site->Release();
}

}  // namespace
