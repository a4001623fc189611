// The record list handler over real SQLite databases: its load SQL, paging, the reading worker
// and its hop, read errors, translations, decorations and tree lists.
#include <gtest/gtest.h>

#include "GridListWorld.h"
#include "OrvoCmnDll/foundation/OXLogText.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

using GridListCtrl::CBoundSql;
using GridListCtrl::COXListHandler;

namespace {

// Grants every power but 99.
class PowersWithout99 : public CObject, public IPowerClient {
public:
    int CheckPower(int powerId, COXObject*) override { return powerId != 99; }
};

}  // namespace

class GridListHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        // Template 14: the articles with a template filter; 16: a table without a key field.
        Sql(config,
            "INSERT INTO SYSRESTEMPL VALUES(14,'RES_LIVE','live','ARTICLE','STATE=1',''),"
            "(16,'RES_NOTE','note','NOTE','','');"
            "INSERT INTO SYSTABLEDICT VALUES('NOTE','note','','');"
            "INSERT INTO SYSFIELDDICT VALUES(20,'NOTE','TXT',0,1,0,0,0,0,'');");
        Sql(appDb, "CREATE TABLE NOTE(TXT VARCHAR(20)); INSERT INTO NOTE VALUES('a'),('b');");
        AddArticles(5);
        Sql(appDb, "UPDATE ARTICLE SET STATE=0 WHERE ID=2");
    }

    // Runs the statement on the application database; the number of rows, -1 when it fails.
    int RunOnFixture(const CBoundSql& sql) {
        COXRecordSet rows;
        CString error;
        int ok = GetSQLClient()->ReadQueryRecords(sql.text, sql.values, &rows, 1, &error);
        EXPECT_EQ(ok, 1) << Utf8(sql.text) << ": " << Utf8(error);
        return ok ? rows.GetCount() : -1;
    }
};

TEST_F(GridListHandlerTest, LoadSqlIsBuiltFromTheGridAndRuns) {
    const std::string plain = "<LoadData>0</LoadData><SQLExePos>1</SQLExePos>";
    AddGrid(1, plain + "<SysResID>12</SysResID>", {{"TITLE", ""}, {"WRITERID", ""}});
    AddGrid(2,
            plain + "<SysResID>12</SysResID><GridSQL>SELECT ID AS PAM_RESINSTID,TITLE FROM ARTICLE</GridSQL>",
            {{"TITLE", ""}});
    AddGrid(3, plain + "<SysResID>14</SysResID><GridSQLWhere>ID&gt;1</GridSQLWhere>", {{"TITLE", ""}});
    AddGrid(4, plain + "<SysResID>12</SysResID>", {{"ID", ""}, {"TITLE", ""}});
    AddGrid(5, plain + "<SysResID>16</SysResID>", {{"TXT", ""}});
    AddGrid(6, plain + "<SysResID>12</SysResID>",
            {{"TITLE", ""},
             {"WCOUNT", "<LoadSQL>SELECT COUNT(*) FROM WRITER w WHERE w.WNAME=@WHO@</LoadSQL>"},
             {"SECRET", "<PowerID>99</PowerID>"}});
    for (int grid = 1; grid <= 6; ++grid)
        AddActInst(100 + grid, 1,
                   "<DBGRIDID>" + std::to_string(grid) +
                       "</DBGRIDID><PAM_PRESETVALUE>&lt;WHO&gt;O''Neil&lt;/WHO&gt;"
                       "</PAM_PRESETVALUE>");
    Sql(appDb, "INSERT INTO WRITER VALUES(9,'O''Neil')");
    ASSERT_EQ(Start(), 1);
    PowersWithout99 powers;
    CObject* realPowers = app->QueryInterface(L"GUID_SYSPOWERCLIENT");
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &powers);
    ResetServiceCaches();

    struct Case {
        const char* name;
        int actInst;
        std::function<void(COXListHandler&)> prepare;
        const wchar_t* sql;
        std::vector<CString> values;
        int rows;
    };
    const CString t2 = L"t2";
    const Case cases[] = {
        {"the worked example, sorted on TITLE",
         101,
         [](COXListHandler& h) { h.SetDBGridListSortField(h.GetSysDBGrid()->GetFieldByName(L"TITLE"), 1); },
         L"SELECT TITLE,(SELECT WNAME FROM WRITER WHERE WRITER.WID=t.WRITERID) AS WRITERID_T,WRITERID,ID,12 "
         L"AS "
         L"PAM_RESID,ID AS PAM_RESINSTID FROM ARTICLE t ORDER BY  TITLE ASC, ID ASC",
         {},
         5},
        {"GridSQL stays as written, filter and sort ignored",
         102,
         [&](COXListHandler& h) {
             h.SetCurrentFilter(CBoundSql(L"ID=1"));
             h.SetDBGridListSortField(h.GetSysDBGrid()->GetFieldByName(L"TITLE"), 0);
         },
         L"SELECT ID AS PAM_RESINSTID,TITLE FROM ARTICLE",
         {},
         5},
        {"GridSQLWhere joins the template filter",
         103,
         nullptr,
         L"SELECT TITLE,ID,14 AS PAM_RESID,ID AS PAM_RESINSTID FROM ARTICLE t WHERE STATE=1 AND (ID>1)",
         {},
         3},
        {"a filter with its values takes the place of GridSQLWhere",
         103,
         [&](COXListHandler& h) {
             CBoundSql filter(L"TITLE=? OR TITLE=?");
             filter.values.Add(L"t2");
             filter.values.Add(L"t3");
             h.SetCurrentFilter(filter);
         },
         L"SELECT TITLE,ID,14 AS PAM_RESID,ID AS PAM_RESINSTID FROM ARTICLE t WHERE STATE=1 AND (TITLE=? OR "
         L"TITLE=?)",
         {L"t2", L"t3"},
         1},
        {"a grid field named like the key",
         104,
         nullptr,
         L"SELECT ID,TITLE,12 AS PAM_RESID,ID AS PAM_RESINSTID FROM ARTICLE t",
         {},
         5},
        {"no key field, no record id", 105, nullptr, L"SELECT TXT,16 AS PAM_RESID FROM NOTE t", {}, 2},
        {"a preset with a quote is bound; a column the user may not see is not read",
         106,
         nullptr,
         L"SELECT TITLE,(SELECT COUNT(*) FROM WRITER w WHERE w.WNAME=?) AS WCOUNT,ID,12 AS PAM_RESID,ID AS "
         L"PAM_RESINSTID FROM ARTICLE t",
         {L"O'Neil"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestListView view;
        std::unique_ptr<COXListHandler> handler = MakeHandler(view, c.actInst);
        ASSERT_NE(handler->GetSysDBGrid(), nullptr);
        if (c.prepare)
            c.prepare(*handler);
        CBoundSql sql = handler->GetDBGridListLoadRecordsSQL();
        EXPECT_EQ(sql.text, c.sql);
        ASSERT_EQ(sql.values.GetSize(), static_cast<INT_PTR>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(sql.values[i], c.values[i]);
        EXPECT_EQ(RunOnFixture(sql), c.rows);
    }
    // The computed column found the writer whose name holds the quote.
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 106);
    handler->ReadingGridListRecords(0, 0, 0);
    ASSERT_EQ(handler->GetGridRowDataColl().GetSize(), 5);
    EXPECT_EQ(handler->GetGridRowDataColl()[0]->GetValue(L"WCOUNT"), L"1");
    CString secret;
    EXPECT_FALSE(handler->GetGridRowDataColl()[0]->Lookup(L"SECRET", secret));
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", realPowers);
    ResetServiceCaches();
}

// A sort on a column of equal values pages them in the order of the record id, in the sort's
// direction. They came in the order the engine met them (here the order they were stored in), which
// changes with the plan it takes: an index of the column read them the other way round, and on
// MariaDB two page reads may disagree, showing a record twice and another never.
TEST_F(GridListHandlerTest, ASortedPagingTakesEqualValuesInTheRecordIdsOrder) {
    Sql(appDb,
        "DELETE FROM ARTICLE;"
        "INSERT INTO ARTICLE(ID, TITLE, STATE) VALUES(4,'t4',0),(1,'t1',1),(6,'t6',0),(3,'t3',1),(5,'t5',1),"
        "(2,'t2',0)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>2</PageSize>"
            "<OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}, {"STATE", ""}, {"ID", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    struct Case {
        int ascending;
        std::vector<const wchar_t*> pages;
    };
    const Case cases[] = {
        {1, {L"t2,t4", L"t6,t1", L"t3,t5"}},
        {0, {L"t5,t3", L"t1,t6", L"t4,t2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascending ? "ascending" : "descending");
        handler->SetDBGridListSortField(handler->GetSysDBGrid()->GetFieldByName(L"STATE"), c.ascending);
        handler->ShowGridListFirstPage();
        for (size_t page = 0; page < c.pages.size(); ++page) {
            if (page)
                handler->ShowGridListNextPage();
            EXPECT_EQ(handler->GetPageNo(), static_cast<int>(page) + 1);
            EXPECT_EQ(Column(view.model, 0), CString(c.pages[page]));
        }
        // The pages read the other way agree.
        for (size_t page = c.pages.size() - 1; page-- > 0;) {
            handler->ShowGridListPrevPage();
            EXPECT_EQ(Column(view.model, 0), CString(c.pages[page]));
        }
    }
    // Sorted on the record id itself, nothing follows it.
    handler->SetDBGridListSortField(handler->GetSysDBGrid()->GetFieldByName(L"ID"), 0);
    handler->ShowGridListFirstPage();
    EXPECT_EQ(Column(view.model, 0), L"t6,t5");
}

// A large grid sorted by a column without an index read and sorted the whole table for every page.
// The first sort of a grid of kSortIndexRecords records or more by a short column of its table makes
// the index of the column with the key, in which its pages are read in order; a smaller grid, the
// key itself, a long text, a computed column and a grid's own statement make none. The pages read
// the same with the index.
TEST_F(GridListHandlerTest, ALargeGridsSortMakesTheIndexOfTheColumnWithTheKey) {
    const int records = COXListHandler::kSortIndexRecords;
    Sql(config, "INSERT INTO SYSFIELDDICT VALUES(7,'ARTICLE','BODY',4,7,0,0,0,0,'');");
    Sql(appDb,
        "ALTER TABLE ARTICLE ADD BODY TEXT; DELETE FROM ARTICLE;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(records) +
            ") INSERT INTO ARTICLE(ID, TITLE, WRITERID, STATE, BODY) SELECT i, 't' || (i % 97), "
            "'w' || (i % 13), i % 5, 'b' || i FROM n");
    const std::string paged =
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>100</PageSize>";
    const std::vector<std::pair<std::string, std::string>> columns = {
        {"TITLE", ""}, {"WRITERID", ""}, {"STATE", ""}, {"BODY", ""}, {"ID", ""}, {"SECRET", ""}};
    AddGrid(1, paged, columns);
    AddGrid(2, paged + "<GridSQLWhere>ID&gt;1</GridSQLWhere>", columns);
    AddGrid(3, paged + "<GridSQL>SELECT ID AS PAM_RESINSTID,TITLE,SECRET FROM ARTICLE</GridSQL>", columns);
    for (int grid = 1; grid <= 3; ++grid)
        AddActInst(100 + grid, 1, "<DBGRIDID>" + std::to_string(grid) + "</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    auto indexes = [] {
        COXRecordSet rows;
        CString error;
        EXPECT_EQ(GetSQLClient()->GetTableIndexes(L"ARTICLE", &rows, 1, &error), 1) << Utf8(error);
        std::string text;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetAt(i)->GetValue(L"INDEXNAME").Find(L"autoindex") < 0)
                text += Utf8(rows.GetAt(i)->GetValue(L"INDEXNAME") + L":" +
                             rows.GetAt(i)->GetValue(L"COLUMNNAME")) +
                        " ";
        return text;
    };
    struct Case {
        int actInst;
        const wchar_t* column;
        std::string indexes;  // afterwards
    };
    const Case cases[] = {
        {102, L"TITLE", ""},   // one record short
        {101, L"ID", ""},      // the key
        {101, L"BODY", ""},    // a long text
        {103, L"SECRET", ""},  // the grid's own statement
        {101, L"TITLE", "ARTICLE_TITLEIDX:TITLE ARTICLE_TITLEIDX:ID "},
        {101, L"STATE",
         "ARTICLE_STATEIDX:STATE ARTICLE_STATEIDX:ID ARTICLE_TITLEIDX:TITLE ARTICLE_TITLEIDX:ID "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.column));
        TestListView view;
        std::unique_ptr<COXListHandler> handler = MakeHandler(view, c.actInst);
        handler->ReadingGridListRecords(0, 1, 0);
        ASSERT_GT(handler->GetRecordCount(), 0);
        // The last page, read before and after the sort that makes the index, without it and with it.
        handler->SetDBGridListSortField(handler->GetSysDBGrid()->GetFieldByName(c.column), 0);
        handler->ShowGridListLastPage();
        const CString last = Column(view.model, 0);
        EXPECT_EQ(indexes(), c.indexes);
        Sql(appDb, "DROP INDEX IF EXISTS ARTICLE_" + Utf8(c.column) + "IDX");
        handler->ShowGridListLastPage();
        EXPECT_EQ(Column(view.model, 0), last);
        if (!c.indexes.empty())
            Sql(appDb,
                "CREATE INDEX ARTICLE_" + Utf8(c.column) + "IDX ON ARTICLE(" + Utf8(c.column) + ", ID)");
    }
}

// Five articles, two a page ("GRIDPAGESIZE" is 2): the page moves and what they read.
TEST_F(GridListHandlerTest, PageMovesReadTheirPage) {
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage>"
            "<PageSize>@GRIDPAGESIZE@</PageSize><OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}});
    AddGrid(2,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>2</PageSize>"
            "<GridSQLWhere>ID&gt;99</GridSQLWhere>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    AddActInst(102, 1, "<DBGRIDID>2</DBGRIDID>");
    ASSERT_EQ(Start(), 1);

    TestListView empty;
    std::unique_ptr<COXListHandler> none = MakeHandler(empty, 102);
    EXPECT_EQ(none->IsPageRead(), 1);
    EXPECT_EQ(none->GetPageNo(), 0);
    EXPECT_EQ(none->GetPageCount(), 0);
    EXPECT_EQ(none->GetRecordCount(), 0);

    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    struct Step {
        const char* name;
        std::function<void()> move;
        int page, reads;
        const wchar_t* titles;
    };
    auto go = [&](int page) {
        CString number;
        number.Format(L"%d", page);
        handler->ActInvoke(L"callgotogridlistpage", ContextOf(101, {{L"PAM_PAGENO", number}}));
    };
    const Step steps[] = {
        {"the first page on opening", [] {}, 1, 1, L"t1,t2"},
        {"previous on page 1 does nothing", [&] { handler->ShowGridListPrevPage(); }, 1, 1, L"t1,t2"},
        {"next", [&] { handler->ShowGridListNextPage(); }, 2, 2, L"t3,t4"},
        {"last", [&] { handler->ShowGridListLastPage(); }, 3, 3, L"t5"},
        {"next on the last page does nothing", [&] { handler->ActInvoke(L"CallMoveGridListNextPage", L""); },
         3, 3, L"t5"},
        {"last again reads again", [&] { handler->ShowGridListLastPage(); }, 3, 4, L"t5"},
        {"first", [&] { handler->ActInvoke(L"CallMoveGridListFirstPage", L""); }, 1, 5, L"t1,t2"},
        {"first again reads again", [&] { handler->ShowGridListFirstPage(); }, 1, 6, L"t1,t2"},
        {"page 0 reads page 1", [&] { go(0); }, 1, 7, L"t1,t2"},
        {"a page beyond the end reads the last", [&] { go(9); }, 3, 8, L"t5"},
        {"page 2 by number", [&] { handler->ShowGridListPageNo(2); }, 2, 9, L"t3,t4"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.move();
        EXPECT_EQ(handler->GetPageNo(), step.page);
        EXPECT_EQ(handler->GetPageCount(), 3);
        EXPECT_EQ(handler->GetRecordCount(), 5);
        EXPECT_EQ(view.sink.added, step.reads);
        EXPECT_EQ(Column(view.model, 0), step.titles);
        EXPECT_EQ(view.container.last.GetValue(L"PAGENO"), CString(std::to_wstring(step.page).c_str()));
    }
    // Every record of the same statement, and the page moves stop working.
    handler->ActInvoke(L"CallListAllGridRecords", ContextOf(101));
    EXPECT_EQ(handler->IsPageRead(), 0);
    EXPECT_EQ(handler->GetPageNo(), 0);
    EXPECT_EQ(handler->GetRecordCount(), 5);
    EXPECT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
    int reads = view.sink.added;
    handler->ShowGridListNextPage();
    handler->ShowGridListFirstPage();
    EXPECT_EQ(view.sink.added, reads);
    // The rows the view shows are the rows the handler owns.
    EXPECT_EQ(handler->GetGridRowDataColl().GetSize(), view.model.GetRowCount());
}

// A page read that fails (the server down) keeps the page the list stood on: once the reads work
// again the page moves go on from it, not from page 1.
TEST_F(GridListHandlerTest, AFailedPageReadKeepsThePageStoodOn) {
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>2</PageSize>"
            "<OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    struct Case {
        const char* name;
        std::function<void()> move;
        int page;
        const wchar_t* titles;
    };
    const Case cases[] = {
        {"next", [&] { handler->ShowGridListNextPage(); }, 3, L"t5"},
        {"previous", [&] { handler->ShowGridListPrevPage(); }, 1, L"t1,t2"},
        {"by the wheel", [&] { handler->HandlerOnMouseWheel(0, -120, CPoint()); }, 3, L"t5"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        handler->ShowGridListPageNo(2);
        ASSERT_EQ(Column(view.model, 0), L"t3,t4");
        Sql(appDb, "ALTER TABLE ARTICLE RENAME TO ARTICLE_AWAY");
        row.move();
        EXPECT_EQ(view.model.GetRowCount(), 0);
        EXPECT_EQ(view.container.last.GetValue(L"READERROR"), L"1");
        EXPECT_EQ(handler->GetPageNo(), 2);
        EXPECT_EQ(handler->GetPageCount(), 3);
        Sql(appDb, "ALTER TABLE ARTICLE_AWAY RENAME TO ARTICLE");
        row.move();
        EXPECT_EQ(view.container.last.GetValue(L"READERROR"), L"0");
        EXPECT_EQ(handler->GetPageNo(), row.page);
        EXPECT_EQ(Column(view.model, 0), row.titles);
    }
}

TEST_F(GridListHandlerTest, LoadDoneActsGetTheCounters) {
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>2</PageSize>"
            "<ON_LOADRECORDDONE>201,0,x,202</ON_LOADRECORDDONE>",
            {{"TITLE", ""}});
    AddGrid(2, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos>", {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    AddActInst(102, 1, "<DBGRIDID>2</DBGRIDID>");
    AddActInst(201, 1);
    AddActInst(202, 1);
    ASSERT_EQ(Start(), 1);
    TestListView quiet;
    MakeHandler(quiet, 102);
    EXPECT_EQ(Acts().Count(L"Record"), 0) << "no act without ON_LOADRECORDDONE";
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    ASSERT_EQ(Acts().Count(L"Record"), 2);
    for (const auto& call : Acts().calls) {
        EXPECT_EQ(call.args.GetValue(L"PAM_GRIDPAGEREAD"), L"1");
        EXPECT_EQ(call.args.GetValue(L"PAM_GRIDPAGENO"), L"1");
        EXPECT_EQ(call.args.GetValue(L"PAM_GRIDPAGECOUNT"), L"3");
        EXPECT_EQ(call.args.GetValue(L"PAM_GRIDRECORDCOUNT"), L"5");
    }
}

// A read again (a refresh) keeps the chosen rows that are still there and the current row.
TEST_F(GridListHandlerTest, ARefreshKeepsTheChosenRows) {
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    auto chosen = [&] {
        CArray<COXObject*> rows;
        view.model.GetSelectedRowData(rows);
        CString titles;
        for (INT_PTR i = 0; i < rows.GetSize(); ++i)
            titles += (i ? L"," : L"") + rows[i]->GetValue(L"TITLE");
        COXObject* current = view.model.GetSelectedRowData();
        return titles + L"|" + (current ? current->GetValue(L"TITLE") : CString());
    };
    view.model.SelectListCtrlItem(12, 4);
    view.model.SelectListCtrlItem(12, 2);
    ASSERT_EQ(chosen(), L"t4,t2|t2");
    handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
    EXPECT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
    EXPECT_EQ(chosen(), L"t4,t2|t2");
    Sql(appDb, "DELETE FROM ARTICLE WHERE ID=2");
    handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
    EXPECT_EQ(Column(view.model, 0), L"t1,t3,t4,t5");
    EXPECT_EQ(chosen(), L"t4|t4");
}

// A statement that fails is not "no records": the list empties and the mini tool bar is told.
TEST_F(GridListHandlerTest, ReadErrorIsToldApart) {
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridSQL>SELECT * FROM NOSUCHTABLE</GridSQL>",
            {{"TITLE", ""}});
    AddGrid(2, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridSQLWhere>ID&gt;99</GridSQLWhere>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    AddActInst(102, 1, "<DBGRIDID>2</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView failing;
    std::unique_ptr<COXListHandler> handler = MakeHandler(failing, 101);
    EXPECT_EQ(handler->GetRecordCount(), 0);
    EXPECT_EQ(failing.model.GetRowCount(), 0);
    EXPECT_EQ(failing.container.last.GetValue(L"READERROR"), L"1");
    EXPECT_NE(failing.container.last.GetValue(L"READERRORTEXT").Find(L"NOSUCHTABLE"), -1);
    EXPECT_EQ(LogCount(L"Read grid 1 records failed"), 1);
    TestListView nothing;
    std::unique_ptr<COXListHandler> other = MakeHandler(nothing, 102);
    EXPECT_EQ(nothing.container.last.GetValue(L"READERROR"), L"0");
    EXPECT_EQ(other->GetRecordCount(), 0);
}

// A read again that fails (the server down) keeps the rows shown and logs once until a read succeeds.
TEST_F(GridListHandlerTest, AFailedRefreshKeepsTheRowsShown) {
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    ASSERT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
    const CString failed = L"Read grid 1 records again failed";
    for (int outage = 1; outage <= 2; ++outage) {
        const CString shown = Column(view.model, 0);
        Sql(appDb, "ALTER TABLE ARTICLE RENAME TO ARTICLE_AWAY");
        for (int i = 0; i < 2; ++i)
            handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
        EXPECT_EQ(Column(view.model, 0), shown);
        EXPECT_EQ(view.container.last.GetValue(L"READERROR"), L"1");
        EXPECT_EQ(LogCount(failed), outage) << "one line per outage";
        Sql(appDb, "ALTER TABLE ARTICLE_AWAY RENAME TO ARTICLE");
        Sql(appDb, "DELETE FROM ARTICLE WHERE ID=" + std::to_string(outage));
        handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
        EXPECT_EQ(view.container.last.GetValue(L"READERROR"), L"0");
    }
    EXPECT_EQ(Column(view.model, 0), L"t3,t4,t5");
    EXPECT_EQ(LogCount(L"Read grid 1 records failed"), 0);
}

// A page whose table another user dropped (a sheet deleted from another desk) says which sheet is
// gone, at its read again and at a new read; before, it showed the database's own text ("no such
// table: ARTICLE"). A grid statement of its own that fails over a table that is there keeps the
// database's text.
TEST_F(GridListHandlerTest, AReadOfADroppedTableNamesTheSheet) {
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}});
    AddGrid(2, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridSQL>SELECT * FROM NOSUCHTABLE</GridSQL>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    AddActInst(102, 1, "<DBGRIDID>2</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView open;
    std::unique_ptr<COXListHandler> handler = MakeHandler(open, 101);
    ASSERT_EQ(Column(open.model, 0), L"t1,t2,t3,t4,t5");
    TestListView own;
    std::unique_ptr<COXListHandler> ownSql = MakeHandler(own, 102);
    EXPECT_NE(own.container.last.GetValue(L"READERRORTEXT").Find(L"NOSUCHTABLE"), -1);

    Sql(appDb, "DROP TABLE ARTICLE");
    const CString gone = L"表单“article”的数据表 ARTICLE 已不存在，可能已被其他用户删除";
    for (int again = 0; again < 2; ++again) {
        handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
        EXPECT_EQ(open.container.last.GetValue(L"READERROR"), L"1");
        EXPECT_EQ(open.container.last.GetValue(L"READERRORTEXT"), gone);
    }
    TestListView opened;
    std::unique_ptr<COXListHandler> again = MakeHandler(opened, 101);
    EXPECT_EQ(opened.container.last.GetValue(L"READERRORTEXT"), gone);
    EXPECT_EQ(opened.model.GetRowCount(), 0);
}

class GridListWorkerTest : public GridListHandlerTest {
protected:
    void SetUp() override {
        GridListHandlerTest::SetUp();
        if (HasFatalFailure())
            return;
        AddGrid(1,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><LoadInThread>1</LoadInThread>"
                "<ShowAsPage>1</ShowAsPage><PageSize>10</PageSize><OrderByFields>ID</OrderByFields>",
                {{"TITLE", ""}, {"ID", ""}});
        AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
        ASSERT_EQ(Start(), 1);
    }
    std::shared_ptr<QueueDispatcher> hop = std::make_shared<QueueDispatcher>();
};

// The worker only reads; its rows arrive through the hop. A second worker read asked for while
// one runs is dropped.
TEST_F(GridListWorkerTest, SecondWorkerReadIsDropped) {
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101, hop);
    EXPECT_TRUE(handler->IsReading());
    handler->ReadingGridListRecords(1, 1, 0);
    ASSERT_TRUE(hop->WaitPosted(1));
    EXPECT_EQ(view.model.GetRowCount(), 0) << "nothing reaches the view before the hop runs";
    EXPECT_EQ(hop->RunPosted(), 1);
    EXPECT_FALSE(handler->IsReading());
    EXPECT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
    handler.reset();  // waits for its worker
    EXPECT_EQ(hop->RunPosted(), 0) << "the dropped read never ran";
}

// A sort while the worker reads is queued: the worker's result is stale and dropped, the sorted
// read runs after it, and the rows shown are the handler's rows.
TEST_F(GridListWorkerTest, SortDuringWorkerReadKeepsRowsConsistent) {
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101, hop);
    ASSERT_TRUE(handler->IsReading());
    handler->SetDBGridListSortField(handler->GetSysDBGrid()->GetFieldByName(L"TITLE"), 0);
    EXPECT_EQ(view.model.GetRowCount(), 0);
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    EXPECT_EQ(Column(view.model, 0), L"t5,t4,t3,t2,t1");
    EXPECT_EQ(view.sink.added, 1) << "only the sorted read reached the view";
    EXPECT_EQ(handler->GetGridRowDataColl().GetSize(), 5);
    for (int row = 0; row < view.model.GetRowCount(); ++row)
        EXPECT_EQ(view.model.GetRow(row)->data, handler->GetGridRowDataColl()[row]);
}

// A search and a filter read on the worker, as the first read does, so that a slow condition
// (a word in a long body) does not stop the window; one asked for while a read runs waits for
// it, and only its own rows reach the view.
TEST_F(GridListWorkerTest, SearchAndFilterReadOnTheWorker) {
    COXListHandler::SetSearchDialogRunner([](const CString&, CBoundSql& filter) {
        filter = CBoundSql(L"TITLE=?");
        filter.values.Add(L"t2");
        return 1;
    });
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101, hop);
    ASSERT_TRUE(handler->IsReading());
    EXPECT_EQ(handler->ActInvoke(L"CallAdvanceSearchRecordDlg", ContextOf(101)), L"");
    EXPECT_EQ(view.model.GetRowCount(), 0) << "the search waits for the first read";
    ASSERT_TRUE(hop->WaitPosted(1));
    EXPECT_EQ(hop->RunPosted(), 1) << "the first read, stale";
    EXPECT_EQ(view.model.GetRowCount(), 0);
    EXPECT_TRUE(handler->IsReading()) << "the search runs on the worker";
    ASSERT_TRUE(hop->WaitPosted(1));
    EXPECT_EQ(hop->RunPosted(), 1);
    EXPECT_EQ(Column(view.model, 0), L"t2");
    EXPECT_EQ(view.sink.added, 1) << "only the search's rows reached the view";
    EXPECT_EQ(handler->GetRecordCount(), 1);

    handler->ActInvoke(L"CallFilterDBGridRecords", ContextOf(101, {{L"PAM_SQLFILTER", L"ID<3"}}));
    EXPECT_TRUE(handler->IsReading());
    EXPECT_EQ(Column(view.model, 0), L"t2") << "the rows shown stay until the filter's are in";
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    EXPECT_EQ(Column(view.model, 0), L"t1,t2");

    // So does a read again (after a site of a run, a saved card).
    Sql(appDb, "DELETE FROM ARTICLE WHERE ID=1");
    handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
    EXPECT_TRUE(handler->IsReading());
    EXPECT_EQ(Column(view.model, 0), L"t1,t2");
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    EXPECT_EQ(Column(view.model, 0), L"t2");

    // A page move of a search reads there too.
    Sql(appDb, "DELETE FROM ARTICLE");
    AddArticles(14);
    handler->ActInvoke(L"CallFilterDBGridRecords", ContextOf(101, {{L"PAM_SQLFILTER", L"ID>1"}}));
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    EXPECT_EQ(handler->GetPageCount(), 2);
    handler->ShowGridListNextPage();
    EXPECT_TRUE(handler->IsReading());
    EXPECT_EQ(handler->GetPageNo(), 2);
    EXPECT_EQ(view.model.GetRowCount(), 10);
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    EXPECT_EQ(Column(view.model, 0), L"t12,t13,t14");
    COXListHandler::SetSearchDialogRunner(nullptr);
}

// Rows deleted while a read runs do not come back with its rows: they were read before the
// delete, so the list is read again after it.
TEST_F(GridListWorkerTest, RowsDeletedDuringAReadStayGone) {
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101, hop);
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    ASSERT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
    handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
    ASSERT_TRUE(hop->WaitPosted(1)) << "the read again has read all five";
    view.model.SetSelectedRows({0, 1});
    handler->ActInvoke(L"CallDeleteGridListItem", ContextOf(101));
    EXPECT_EQ(Column(view.model, 0), L"t3,t4,t5");
    hop->RunPosted();
    EXPECT_EQ(Column(view.model, 0), L"t3,t4,t5") << "the rows read before the delete are dropped";
    ASSERT_TRUE(hop->WaitPosted(1));
    hop->RunPosted();
    EXPECT_EQ(Column(view.model, 0), L"t3,t4,t5");
    EXPECT_EQ(handler->GetRecordCount(), 3);
    EXPECT_FALSE(handler->IsReading());
}

// A read already running when the delete question opened handed its rows over while the question
// was open, freeing the rows chosen, which the delete then read. Its rows wait for the answer and
// the delete; they were read before it, so the list reads again after it.
TEST_F(GridListWorkerTest, ARowsHandOverWaitsWhileTheDeleteQuestionIsOpen) {
    const struct {
        const char* name;
        int answer;
        const wchar_t* shown;
    } cases[] = {{"no", IDNO, L"t1,t2,t3,t4,t5"}, {"yes", IDYES, L"t3,t4,t5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestListView view;
        std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101, hop);
        ASSERT_TRUE(hop->WaitPosted(1));
        hop->RunPosted();
        ASSERT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
        handler->ActInvoke(L"CallRefreshDBGridRecords", ContextOf(101));
        ASSERT_TRUE(hop->WaitPosted(1)) << "the read again has read all five";
        view.model.SetSelectedRows({0, 1});
        host.questionAnswer = c.answer;
        int handedOver = 0;
        host.onQuestion = [&] { handedOver = hop->RunPosted(); };
        handler->ActInvoke(L"CallDeleteGridListItem", ContextOf(101, {{L"DELETETIP", L"1"}}));
        host.onQuestion = nullptr;
        EXPECT_EQ(handedOver, 1);
        // After a delete the list reads again.
        if (handler->IsReading()) {
            ASSERT_TRUE(hop->WaitPosted(1));
            hop->RunPosted();
        }
        EXPECT_FALSE(handler->IsReading());
        EXPECT_EQ(Column(view.model, 0), c.shown);
        EXPECT_EQ(handler->GetRecordCount(), c.answer == IDYES ? 3 : 5);
        Sql(appDb, "DELETE FROM ARTICLE");
        AddArticles(5);
    }
}

TEST_F(GridListWorkerTest, HandlerDestroyedDuringARead) {
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101, hop);
    handler.reset();
    view.model.SetHandler(nullptr);
    ASSERT_TRUE(hop->WaitPosted(1));
    EXPECT_EQ(hop->RunPosted(), 1);
    EXPECT_EQ(view.model.GetRowCount(), 0);
}

// References, status texts and SQL translations, and the values that must never become SQL.
TEST_F(GridListHandlerTest, TranslationsAndBoundValues) {
    // WRITERID is read at position 3 by its own statement (the load SQL has no "_T" column).
    Sql(config,
        "UPDATE SYSFIELDDICT SET REFSQLEXEPOS=3 WHERE FIELDNAME='WRITERID';"
        "INSERT INTO SYSSTATUSGROUP VALUES(1,'state',0);"
        "INSERT INTO SYSSTATUSDICT VALUES(1,0,'draft',1,''),(1,1,'live',2,'');");
    Sql(appDb,
        "DELETE FROM WRITER WHERE WID=3; UPDATE ARTICLE SET WRITERID='3,5' WHERE ID=1;"
        "UPDATE ARTICLE SET WRITERID='1) OR 1=1 --' WHERE ID=2;");
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"WRITERID", "<NeedTranslate>1</NeedTranslate><TranslateMthd>6</TranslateMthd>"},
             {"STATE",
              "<NeedTranslate>1</NeedTranslate><TranslateMthd>0</TranslateMthd>"
              "<TransBySGroupID>1</TransBySGroupID>"},
             {"TITLE",
              "<NeedTranslate>1</NeedTranslate><TranslateMthd>1</TranslateMthd>"
              "<TransBySQL>SELECT UPPER(TITLE) || ' ok' AS PAM_FIELDVALUE FROM ARTICLE WHERE "
              "TITLE=@TITLE@ AND 'Ab'='Ab'</TransBySQL><TransSQLExePos>1</TransSQLExePos>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    ASSERT_EQ(view.model.GetRowCount(), 5);
    EXPECT_EQ(view.model.GetRow(0)->cells[0], L"Bo") << "3 is gone, 5 is Bo";
    EXPECT_EQ(view.model.GetRow(1)->cells[0], L"1) OR 1=1 --") << "not a list of ids: shown as stored";
    EXPECT_EQ(view.model.GetRow(2)->cells[0], L"") << "writer 3 was deleted";
    EXPECT_EQ(Column(view.model, 1), L"live,draft,live,live,live");
    EXPECT_EQ(view.model.GetRow(0)->cells[2], L"T1 ok") << "the literal 'Ab' kept its case";
    const std::string sqlBytes =
        TakeBytes(CString(FormatText(L"%s/applog/%s.sql", m_folder.Folder(), m_appName.GetString())));
    CString sqlLog = ReadLogText(CStringA(sqlBytes.c_str(), static_cast<int>(sqlBytes.size())));
    EXPECT_EQ(sqlLog.Find(L"1=1"), -1) << "no statement carried the cell value";

    // Node SQL: a row value holding a quote is bound, and the right row comes back.
    Sql(appDb, "INSERT INTO WRITER VALUES(9,'O''Neil')");
    COXObject row;
    row.SetAt(L"WHO", L"O'Neil");
    CString sql = L"SELECT WID FROM WRITER WHERE WNAME=@who@ AND 'Ab'='Ab'";
    CStringArray values;
    EXPECT_EQ(handler->BuildNodeSQLParam(&row, sql, values, L""), 1);
    EXPECT_EQ(sql, L"SELECT WID FROM WRITER WHERE WNAME=? AND 'Ab'='Ab'");
    ASSERT_EQ(values.GetSize(), 1);
    COXObject found;
    ASSERT_EQ(GetSQLClient()->ReadQueryRecord(sql, values, &found, 1, nullptr), 1);
    EXPECT_EQ(found.GetValue(L"WID"), L"9");
}

// Cell images from an act: the act answers for every cell, its icon enters the image list once
// per (act instance, legend).
TEST_F(GridListHandlerTest, ActLegendsEnterTheImageListOncePerActInstance) {
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos>",
            {{"TITLE",
              "<RowColHasImage>1</RowColHasImage><RowColLegendMthd>4</RowColLegendMthd>"
              "<RowColLegendActInsID>301</RowColLegendActInsID>"},
             {"ID",
              "<RowColHasImage>1</RowColHasImage><RowColLegendMthd>4</RowColLegendMthd>"
              "<RowColLegendActInsID>302</RowColLegendActInsID>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    AddActInst(301, 4);
    AddActInst(302, 4);
    ASSERT_EQ(Start(), 1);
    Acts().answers[L"Legend"] = L"<ROOT><PAM_LEGENDID>7</PAM_LEGENDID><PAM_LEGEND>42</PAM_LEGEND></ROOT>";
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    ASSERT_EQ(view.model.GetRowCount(), 5);
    EXPECT_EQ(Acts().Count(L"Legend"), 10) << "one act run per cell";
    std::vector<CString> expected = {L"res8000", L"res8001", L"icon", L"icon"};
    EXPECT_EQ(view.items.images, expected);
    EXPECT_EQ(view.model.GetRow(4)->cellImages[0], 2);
    EXPECT_EQ(view.model.GetRow(4)->cellImages[1], 3);
    // Refreshing replaces the icon at its index.
    ISysDBGridField* title = handler->GetSysDBGrid()->GetFieldByName(L"TITLE");
    EXPECT_EQ(handler->GetGridRowColumnImage(title, view.model.GetRow(0)->data, 1), 2);
    EXPECT_EQ(view.items.replaced, std::vector<int>{2});
}

class GridTreeTest : public GridListHandlerTest {};

TEST_F(GridTreeTest, ParentColumnTreeOfThreeLevels) {
    Sql(appDb,
        "DELETE FROM ARTICLE; INSERT INTO ARTICLE VALUES(1,'a','3','s',1,0),(2,'b','3','s',1,1),"
        "(3,'c','3','s',1,2),(4,'orphan','3','s',1,99)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle>"
            "<AutoTreeMethod>0</AutoTreeMethod><RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    ASSERT_EQ(Column(view.model, 0), L"a,b,c") << "the orphan is not shown";
    EXPECT_EQ(view.model.GetRow(0)->parent, nullptr);
    EXPECT_EQ(view.model.GetRow(1)->parent, view.model.GetRow(0)->data);
    EXPECT_EQ(view.model.GetRow(2)->parent, view.model.GetRow(1)->data);
    EXPECT_EQ(handler->GetParentItem(view.model.GetRow(2)->data), view.model.GetRow(1)->data);
}

TEST_F(GridTreeTest, ParentCycleStopsWithOneWarning) {
    Sql(appDb, "DELETE FROM ARTICLE; INSERT INTO ARTICLE VALUES(0,'self','3','s',1,0),(1,'a','3','s',1,0)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle>"
            "<AutoTreeMethod>0</AutoTreeMethod><RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    EXPECT_EQ(Column(view.model, 0), L"self,a");
    EXPECT_EQ(LogCount(L"WARN"), 1);
}

// Navigation nodes: a fixed node without SQL, a type-4 node that opens level after level, and a
// type-4 node whose SQL never runs dry, which stops at the depth limit with one warning.
TEST_F(GridTreeTest, NavigationNodeTree) {
    Sql(appDb,
        "DELETE FROM ARTICLE; INSERT INTO ARTICLE VALUES(1,'a','3','s',1,0),(2,'b','3','s',1,1),"
        "(3,'c','3','s',1,2)");
    Sql(config,
        "INSERT INTO SysNavTree VALUES(1,'tree',''),(2,'endless','');"
        "INSERT INTO SysNavTreeNode VALUES(1,1,0,0,'root','All',NULL,NULL,1,0,1,''),"
        "(2,1,1,4,'art','',"
        "'SELECT ID, TITLE FROM ARTICLE WHERE PID=@ART.ID@','',1,12,2,''),"
        "(3,2,0,4,'loop','','SELECT ID, TITLE FROM ARTICLE WHERE ID=1','',1,12,1,'')");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle>"
            "<AutoTreeMethod>1</AutoTreeMethod><NaveTreeID>1</NaveTreeID>",
            {{"TITLE", ""}});
    AddGrid(2,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle>"
            "<AutoTreeMethod>1</AutoTreeMethod><NaveTreeID>2</NaveTreeID>",
            {{"TITLE", ""}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID><PAM_PRESETVALUE>&lt;ID&gt;0&lt;/ID&gt;</PAM_PRESETVALUE>");
    AddActInst(102, 1, "<DBGRIDID>2</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    // The root shows its text; below it the articles level after level.
    ASSERT_EQ(Column(view.model, 0), L"All,a,b,c");
    EXPECT_EQ(view.model.GetRow(3)->parent, view.model.GetRow(2)->data);
    EXPECT_EQ(view.model.GetRow(1)->data->GetValue(L"PAM_RESID"), L"12");
    EXPECT_EQ(LogCount(L"WARN"), 0);

    TestListView endless;
    std::unique_ptr<COXListHandler> looping = MakeHandler(endless, 102);
    EXPECT_EQ(endless.model.GetRowCount(), COXListHandler::kMaxTreeDepth + 1);
    EXPECT_EQ(LogCount(L"WARN"), 1);
}
