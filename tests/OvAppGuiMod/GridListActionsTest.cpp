// The record list handler's events, context, list values and actions over real SQLite databases.
#include <gtest/gtest.h>

#include <functional>

#include "GridListWorld.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/services/IPowerClient.h"

using GridListCtrl::CBoundSql;
using GridListCtrl::COXListHandler;

namespace {

// Grants every power but 99.
class PowersWithout99 : public CObject, public IPowerClient {
public:
    int CheckPower(int powerId, COXObject*) override { return powerId != 99; }
    CString GetCheckError() override { return unread; }
    // What the check says when power 99 could not be read; empty: refused.
    CString unread;
};

}  // namespace

class GridListActionsTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(5);
        Sql(appDb,
            "CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50),FIELDNAME VARCHAR(50) NULL,MAXRECDID INT)");
        const char* keys[] = {"VK_RETURN", "VK_SPACE", "VK_PRIOR", "VK_NEXT",   "VK_LEFT",
                              "VK_UP",     "VK_RIGHT", "VK_DOWN",  "VK_DELETE", "VK_F5"};
        std::string keyProps;
        for (int i = 0; i < 10; ++i) {
            keyProps += std::string("<") + keys[i] + ">" + std::to_string(400 + i) + "</" + keys[i] + ">";
            AddActInst(400 + i, 1, std::string("<KEY>") + keys[i] + "</KEY>");
        }
        // Grid 1: the articles in id order, a click and a double click list and the keys.
        AddGrid(1,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>"
                "<CLKActInsIDs>201</CLKActInsIDs><DBKActInsIDs>202</DBKActInsIDs><EnableDrag>1</EnableDrag>"
                "<SelChgActInsIDs>203</SelChgActInsIDs>" +
                    keyProps,
                {{"TITLE", ""}, {"STATE", ""}, {"WRITERID", ""}});
        // Grid 2: pages of two.
        AddGrid(
            2,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>2</PageSize>"
            "<OrderByFields>ID</OrderByFields><CLKActInsIDs>201</CLKActInsIDs>",
            {{"TITLE", ""}});
        // Grid 3: the first three articles only.
        AddGrid(3,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>"
                "<GridSQLWhere>ID&lt;=3</GridSQLWhere>",
                {{"TITLE", ""}, {"STATE", ""}});
        // Grid 4: pages of a hundred.
        AddGrid(4,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><ShowAsPage>1</ShowAsPage><PageSize>100</"
                "PageSize>"
                "<OrderByFields>ID</OrderByFields>",
                {{"TITLE", ""}});
        // Grid 5: a statement of its own, which reads no search.
        AddGrid(5,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos>"
                "<GridSQL>SELECT ID,TITLE,12 AS PAM_RESID,ID AS PAM_RESINSTID FROM ARTICLE WHERE ID&lt;=4 "
                "ORDER BY ID</GridSQL>",
                {{"TITLE", ""}});
        // Grid 6: a template whose filter leaves out article 1, and a condition of the grid's own.
        Sql(config, "INSERT INTO SYSRESTEMPL VALUES(14,'RES_LATER','later','ARTICLE','ID>1','')");
        AddGrid(6,
                "<SysResID>14</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>"
                "<GridSQLWhere>ID&lt;=4</GridSQLWhere>",
                {{"TITLE", ""}});
        // Grid 7: a statement of its own whose rows hold no key.
        AddGrid(7,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridSQL>SELECT TITLE FROM ARTICLE</GridSQL>",
                {{"TITLE", ""}});
        // Grids 8-11: statements whose records the export could not find again by their keys.
        const char* unsure[] = {
            "SELECT ID,TITLE FROM ARTICLE /* one; two */ WHERE ID&lt;=2",
            "SELECT ID,TITLE FROM ARTICLE -- one; two\nWHERE ID&lt;=2",
            "SELECT ID,TITLE FROM ARTICLE -- the first two\nWHERE ID&lt;=2",
            "SELECT a.ID,a.TITLE,c.ID FROM ARTICLE a JOIN ARTICLE c ON c.ID=a.ID+3",
        };
        for (int i = 0; i < 4; ++i) {
            AddGrid(8 + i,
                    std::string("<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridSQL>") + unsure[i] +
                        "</GridSQL>",
                    {{"TITLE", ""}});
            AddActInst(109 + i, 1, "<DBGRIDID>" + std::to_string(8 + i) + "</DBGRIDID>");
        }
        AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
        AddActInst(108, 1, "<DBGRIDID>7</DBGRIDID>");
        AddActInst(106, 1, "<DBGRIDID>5</DBGRIDID>");
        AddActInst(107, 1, "<DBGRIDID>6</DBGRIDID>");
        AddActInst(102, 1, "<DBGRIDID>2</DBGRIDID>");
        AddActInst(103, 1, "<DBGRIDID>3</DBGRIDID>");
        AddActInst(104, 1, "<DBGRIDID>4</DBGRIDID>");
        // A list whose grid act instance 150 makes (a sheet's record grid).
        AddActInst(105, 1,
                   "<PAM_LOADGRIDMTHD>1</PAM_LOADGRIDMTHD><PAM_LOADGRIDACTINSID>150</PAM_LOADGRIDACTINSID>");
        AddActInst(150, 1, "<MAKE>grid</MAKE>");
        AddActInst(201, 1, "<EVENT>click</EVENT>");
        AddActInst(202, 1, "<EVENT>double</EVENT>");
        AddActInst(203, 1, "<EVENT>selection</EVENT><SEL>@SELECTEDINSTIDS@</SEL>");
        AddActInst(210, 1,
                   "<A>@PAM_RESINSTID@</A><B>@WHO@</B><C>@pam_dbgridid@</C><D>@NOPE@</D>"
                   "<E>@PAM_LISTSQLFILTER@</E>");
        Sql(config,
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(7,'delete',0,'','GUID_OVAPPGUIMODULE','CallDeleteGridListItem');"
            "INSERT INTO SYSACTINST VALUES(301,7,'guarded delete',99,'<ROOT></ROOT>',0),"
            "(302,7,'open delete',0,'<ROOT></ROOT>',0);");
        ASSERT_EQ(Start(), 1);
    }
    void TearDown() override {
        COXListHandler::SetSearchDialogRunner(nullptr);
        GridListWorld::TearDown();
    }

    CString Act(COXListHandler& handler, const wchar_t* name,
                std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args = {}) {
        return handler.ActInvoke(name, ContextOf(201, args));
    }
    int Count(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
    COXObject* RowData(TestListView& view, int row) { return view.model.GetRow(row)->data; }
    static int Occurrences(const CString& text, const CString& part) {
        int count = 0;
        for (int at = text.Find(part); at >= 0; at = text.Find(part, at + part.GetLength()))
            ++count;
        return count;
    }
};

TEST_F(GridListActionsTest, EventsRunTheirLists) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    ASSERT_EQ(view.model.GetRowCount(), 5);
    const std::pair<UINT, const wchar_t*> keys[] = {{13, L"VK_RETURN"}, {32, L"VK_SPACE"}, {33, L"VK_PRIOR"},
                                                    {34, L"VK_NEXT"},   {37, L"VK_LEFT"},  {38, L"VK_UP"},
                                                    {39, L"VK_RIGHT"},  {40, L"VK_DOWN"},  {46, L"VK_DELETE"},
                                                    {116, L"VK_F5"},    {65, nullptr}};
    for (auto [key, name] : keys) {
        SCOPED_TRACE(key);
        Acts().calls.clear();
        EXPECT_EQ(handler->HandleKeydownActInst(key), 1);
        ASSERT_EQ(Acts().calls.size(), name ? 1u : 0u);
        if (name) {
            EXPECT_EQ(Acts().calls[0].args.GetValue(L"KEY"), name);
        }
    }
    // The click list runs for one row; the selection list for every change, with the ids.
    struct Case {
        const char* name;
        std::vector<int> rows;
        int answer;
        int clicks;
        const wchar_t* selected;
    } cases[] = {{"one row", {1}, 1, 1, L"2"}, {"two rows", {1, 2}, 0, 0, L"2,3"}, {"none", {}, 0, 0, L""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Acts().calls.clear();
        view.model.SetSelectedRows(c.rows);
        view.model.SetCurrentRow(c.rows.empty() ? -1 : c.rows[0]);
        EXPECT_EQ(handler->HandlerOnItemSelectChange(), c.answer);
        int clicks = 0, selections = 0;
        for (const auto& call : Acts().calls) {
            if (call.args.GetValue(L"EVENT") == L"click")
                ++clicks;
            if (call.args.GetValue(L"EVENT") == L"selection") {
                ++selections;
                EXPECT_EQ(call.args.GetValue(L"SEL"), c.selected);
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(selections, 1);
    }
    Acts().calls.clear();
    EXPECT_EQ(handler->HandlerOnLButtonDblClk(0, CPoint(1, 1)), 1);
    ASSERT_EQ(Acts().calls.size(), 1u);
    EXPECT_EQ(Acts().calls[0].args.GetValue(L"EVENT"), L"double");
    // The grid has no popup menu; a command the menu does not hold is declined.
    EXPECT_EQ(handler->HandlerOnRButtonDown(0, CPoint(1, 1)), 0);
    EXPECT_FALSE(handler->HandleCommandEvent(4711));
    BOOL enabled = TRUE;
    EXPECT_FALSE(handler->OnCmdMsgEnable(4711, enabled));
}

TEST_F(GridListActionsTest, ContextMarkersAndRowBag) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    handler->SetCurrentFilter(CBoundSql(L"ID>0"));
    struct Case {
        const char* name;
        int row;
        const wchar_t* presetId;
        const wchar_t* argWho;
        const wchar_t* a;
        const wchar_t* b;
    } cases[] = {
        {"no row: the marker stays", -1, nullptr, nullptr, L"@PAM_RESINSTID@", L"preset"},
        {"no row: the presets have it", -1, L"77", nullptr, L"77", L"preset"},
        {"a row wins over the presets", 2, L"77", nullptr, L"3", L"preset"},
        {"arguments win", 2, nullptr, L"arg", L"3", L"arg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Acts().calls.clear();
        COXObject* presets = handler->GetPresetValues();
        presets->ClearAll();
        presets->SetAt(L"WHO", L"preset");
        if (c.presetId)
            presets->SetAt(L"PAM_RESINSTID", c.presetId);
        view.model.SetSelectedRows(c.row < 0 ? std::vector<int>{} : std::vector<int>{c.row});
        view.model.SetCurrentRow(c.row);
        COXObject values;
        if (c.argWho)
            values.SetAt(L"WHO", c.argWho);
        ASSERT_TRUE(handler->HandleGridListActInsIDs(L"210", &values));
        ASSERT_EQ(Acts().calls.size(), 1u);
        const COXObject& args = Acts().calls[0].args;
        EXPECT_EQ(args.GetValue(L"A"), c.a);
        EXPECT_EQ(args.GetValue(L"B"), c.b);
        EXPECT_EQ(args.GetValue(L"C"), L"1");
        EXPECT_EQ(args.GetValue(L"D"), L"@NOPE@");
        EXPECT_EQ(args.GetValue(L"E"), L"ID>0");
    }
    // The row travels by registry id, not by address; the id dies with the handler.
    int id = COXObjectRegistry::ParseId(Acts().calls[0].args.GetValue(L"PAM_CARDRUNTIMEPROP"));
    EXPECT_EQ(COXObjectRegistry::Find(id), RowData(view, 2));
    // The macro rules: no list value bag, the presets and the load SQL.
    CString text = L"@WHO@|@PAM_GRIDSELITEMINDEX@|@PAM_RESID@";
    handler->CalculateParamValue(text);
    EXPECT_EQ(text, L"preset|2|12");
    handler.reset();
    EXPECT_EQ(COXObjectRegistry::Find(id), nullptr);
}

TEST_F(GridListActionsTest, ListValuesAndLocating) {
    TestListView view;
    auto handler = MakeHandler(view, 103);
    ASSERT_EQ(view.model.GetRowCount(), 3);
    COXObject none;
    ASSERT_EQ(handler->GetListCtrlValue(&none, 0), 1);
    CString unused;
    EXPECT_FALSE(none.Lookup(L"PAM_RESID", unused));
    EXPECT_EQ(none.GetValue(L"SELECTEDINSTIDS"), L"");
    view.model.SetSelectedRows({0, 2});
    COXObject two;
    ASSERT_EQ(handler->GetListCtrlValue(&two, 0), 1);
    EXPECT_EQ(two.GetValue(L"PAM_RESID"), L"12");
    EXPECT_EQ(two.GetValue(L"PAM_RESINSTID"), L"1");
    EXPECT_EQ(two.GetValue(L"SELECTEDRESIDS"), L"12,12");
    EXPECT_EQ(two.GetValue(L"SELECTEDINSTIDS"), L"1,3");
    EXPECT_EQ(Occurrences(two.GetValue(L"SELECTEDPROPERTIES"), L"<RECORD_ITEM>"), 2);
    EXPECT_EQ(handler->GetListCtrlValue(nullptr, 0), 0);

    // Lists of different counts: only "PAM_RESINSTID" counts.
    view.model.UnSelectListCtrlAllItems();
    COXObject set;
    set.SetAt(L"PAM_RESID", L"12");
    set.SetAt(L"PAM_RESINSTID", L"2");
    set.SetAt(L"SELECTEDRESIDS", L"12,12");
    set.SetAt(L"SELECTEDINSTIDS", L"3");
    EXPECT_EQ(handler->SetListCtrlValue(&set), 1);
    EXPECT_EQ(view.model.GetGridListSelectedCount(), 1);
    EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"ID"), L"2");
    // A record not shown is read with a key filter; the filter in force stays.
    handler->SetCurrentFilter(CBoundSql(L"ID<=3"));
    Act(*handler, L"CallLoadAndLocateRecords", {{L"PAM_RESID", L"12"}, {L"PAM_RESINSTID", L"5"}});
    EXPECT_EQ(view.model.GetRowCount(), 4);
    EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"TITLE"), L"t5");
    EXPECT_EQ(handler->GetCurrentFilter().text, L"ID<=3");
}

TEST_F(GridListActionsTest, DragStartFillsTheRecords) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    view.model.SetSelectedRows({1, 3});
    handler->OnDBGridListBegindrag(CPoint(10, 10), CPoint(2, 2));
    EXPECT_EQ(handler->GetDragResIDs(), L"12,12");
    EXPECT_EQ(handler->GetDragInstIDs(), L"2,4");
    EXPECT_EQ(Occurrences(handler->GetDragRecords(), L"<RECORD_ITEM>"), 2);
    EXPECT_NE(handler->GetDragRecords().Find(L"<TITLE>t4</TITLE>"), -1);
}

TEST_F(GridListActionsTest, SaveInsertsNewRowsAndUpdatesMarkedOnes) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    Act(*handler, L"CallAddGridListEmptyRecord",
        {{L"PAM_PRESETVALUE", L"<TITLE>fresh</TITLE><STATE>1</STATE>"}, {L"PAM_SELECTEDFLAG", L"1"}});
    ASSERT_EQ(view.model.GetRowCount(), 6);
    COXObject* fresh = RowData(view, 5);
    COXObject* second = RowData(view, 1);
    second->SetAt(L"TITLE", L"edited");
    handler->SetRecordModify(second);
    size_t windows = host.progressTitles.size();
    EXPECT_EQ(Act(*handler, L"CallSaveDBGridListItem"), L"");
    EXPECT_EQ(host.progressTitles.size(), windows) << "two rows are saved without a window";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), 6);
    int newId = COXStringHelper::ParseINT(fresh->GetValue(L"PAM_RESINSTID"));
    EXPECT_GT(newId, 5);
    EXPECT_EQ(fresh->GetValue(L"ID"), fresh->GetValue(L"PAM_RESINSTID"));
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=" + std::to_string(newId)), "fresh");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "edited");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=3"), "t3");
    EXPECT_FALSE(handler->IsRecordModified(second));
    // Nothing new or marked: nothing written.
    Sql(appDb, "UPDATE ARTICLE SET TITLE='outside' WHERE ID=2");
    EXPECT_EQ(Act(*handler, L"CallSaveDBGridListItem"), L"");
    EXPECT_EQ(host.progressTitles.size(), windows);
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "outside");
}

// A save of many edited rows ran on the GUI thread: its progress window, posted, came only after
// the save, so it never showed and could not stop it. Many rows are written on a worker in a
// window that says how far it is and can stop (the rows not reached keep their marks); a read
// again asked meanwhile (a timer) waits for the save and then shows what was saved.
TEST_F(GridListActionsTest, ManyEditedRowsAreSavedInAWindowThatCanStop) {
    const struct {
        const char* name;
        int edited;
        int added;      // new rows, besides the edited ones
        int stopAfter;  // rows written before the stop is pressed; 0: never
        int saved;      // of the edited and added rows
        size_t windows;
    } cases[] = {
        {"a few rows, no window", 5, 0, 0, 5, 0},
        {"many rows", 55, 5, 0, 60, 1},
        {"stopped", 60, 0, 20, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(appDb, "DELETE FROM ARTICLE");
        AddArticles(c.edited);
        TestListView view;
        auto handler = MakeHandler(view, 104);
        ASSERT_EQ(view.model.GetRowCount(), c.edited);
        for (int i = 0; i < c.edited; ++i) {
            RowData(view, i)->SetAt(L"TITLE", CString(FormatText(L"edited %d", i + 1)));
            handler->SetRecordModify(RowData(view, i));
        }
        for (int i = 0; i < c.added; ++i)
            Act(*handler, L"CallAddGridListEmptyRecord",
                {{L"PAM_PRESETVALUE", L"<TITLE>added</TITLE><STATE>1</STATE>"}});
        const size_t windows = host.progressTitles.size();
        host.cancelAtStep = c.stopAfter ? host.progressSteps + c.stopAfter : 0;
        int readsWhileSaving = 0;
        host.onStep = [&](int) {
            if (readsWhileSaving++ == 2)
                handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
        };
        Act(*handler, L"CallSaveDBGridListItem");
        host.onStep = nullptr;
        host.cancelAtStep = 0;
        EXPECT_EQ(host.progressTitles.size() - windows, c.windows);
        if (c.windows) {
            EXPECT_EQ(host.progressTitles.back(), L"正在保存修改记录...");
            EXPECT_EQ(host.progressTexts.back(),
                      CString(FormatText(L"正在保存记录（%d/%d）", c.stopAfter ? c.stopAfter : c.saved,
                                         c.edited + c.added)));
        }
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE WHERE TITLE LIKE 'edited%' OR TITLE='added'"), c.saved);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), c.edited + (c.stopAfter ? 0 : c.added));
        int marked = 0;
        for (int i = 0; i < view.model.GetRowCount(); ++i)
            marked += handler->IsRecordModified(RowData(view, i)) ? 1 : 0;
        EXPECT_EQ(marked, c.edited + c.added - c.saved) << "the rows not reached keep their marks";
        if (!c.stopAfter && c.windows) {
            // The read again that waited ran after the save: the rows show what is stored.
            EXPECT_FALSE(handler->HasHeldRefresh());
            ASSERT_EQ(view.model.GetRowCount(), c.edited + c.added);
            EXPECT_EQ(RowData(view, c.edited + c.added - 1)->GetValue(L"TITLE"), L"added");
        }
    }
}

TEST_F(GridListActionsTest, DeleteAsksSkipsUnsavedRowsAndReportsFailures) {
    PowersWithout99 powers;
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &powers);
    ResetServiceCaches();
    TestListView view;
    auto handler = MakeHandler(view, 101);
    // The question says how many rows are chosen (it did not); No deletes nothing.
    const struct {
        std::vector<int> chosen;
        const wchar_t* question;
    } asks[] = {{{3, 0, 2}, L"您确实想要删除所有选中的记录吗？\n选中的记录：3 条"},
                {{0}, L"您确实想要删除所有选中的记录吗？\n选中的记录：1 条"}};
    host.questionAnswer = IDNO;
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.chosen.size());
        view.model.SetSelectedRows(ask.chosen);
        Act(*handler, L"CallDeleteGridListItem", {{L"DELETETIP", L"1"}});
        EXPECT_EQ(host.Boxes().back().text, ask.question);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), 5);
        EXPECT_EQ(view.model.GetRowCount(), 5);
    }

    // The permission of a list action run directly on the list.
    size_t boxes = host.Boxes().size();
    handler->HandleGridListActInsIDs(L"301", nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), 5);
    EXPECT_EQ(host.Boxes().size(), boxes + 1);
    EXPECT_NE(host.Boxes().back().text.Find(L"guarded delete"), -1);
    // A right the database could not give (a full disk) is no missing right: a log line, no box.
    powers.unread = L"database or disk is full";
    boxes = host.Boxes().size();
    handler->HandleGridListActInsIDs(L"301", nullptr);
    EXPECT_EQ(LogCount(L"the right cannot be read, not run: database or disk is full"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), 5);
    EXPECT_EQ(host.Boxes().size(), boxes);
    powers.unread.Empty();
    handler->HandleGridListActInsIDs(L"302", nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE WHERE ID=1"), 0);
    EXPECT_EQ(view.model.GetRowCount(), 4);

    // A never-saved row leaves without touching the table (a trigger would refuse any delete).
    Sql(appDb,
        "CREATE TRIGGER KEEP BEFORE DELETE ON ARTICLE BEGIN SELECT RAISE(ABORT,'rows are kept'); END;");
    Act(*handler, L"CallAddGridListEmptyRecord",
        {{L"PAM_PRESETVALUE", L"<TITLE>draft</TITLE>"}, {L"PAM_SELECTEDFLAG", L"1"}});
    boxes = host.Boxes().size();
    EXPECT_EQ(Act(*handler, L"CallDeleteGridListItem"), L"");
    EXPECT_EQ(view.model.GetRowCount(), 4);
    EXPECT_EQ(host.Boxes().size(), boxes);
    // A refused delete answers an error document, shows its box and keeps the row.
    view.model.SetSelectedRows({0});
    CString answer = Act(*handler, L"CallDeleteGridListItem");
    COXXMLReturnError error(answer);
    EXPECT_FALSE(error.IsSuccessed());
    EXPECT_NE(CString(error.GetErrorString()).Find(L"rows are kept"), -1);
    EXPECT_EQ(host.Boxes().size(), boxes + 1);
    EXPECT_EQ(view.model.GetRowCount(), 4);
    EXPECT_EQ(LogCount(L"When CallDeleteGridListItem Failed,ResID=12 InsID=2"), 1);
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", nullptr);
}

// A delete left the list's record and page counts as they were read: a page of two that lost its
// last page's record still counted five records on three pages.
TEST_F(GridListActionsTest, DeleteCountsTheRecordsLeft) {
    TestListView view;
    auto handler = MakeHandler(view, 102);
    ASSERT_EQ(handler->GetRecordCount(), 5);
    ASSERT_EQ(handler->GetPageCount(), 3);
    view.model.SetSelectedRows({0, 1});
    view.model.SetCurrentRow(0);
    EXPECT_EQ(Act(*handler, L"CallDeleteGridListItem"), L"");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), 3);
    EXPECT_EQ(handler->GetRecordCount(), 3);
    EXPECT_EQ(handler->GetPageCount(), 2);
    // The emptied page shows the records that fall on it now (it stayed empty over 3 records).
    ASSERT_EQ(view.model.GetRowCount(), 2);
    EXPECT_EQ(RowData(view, 0)->GetValue(L"TITLE"), L"t3");
    EXPECT_EQ(RowData(view, 1)->GetValue(L"TITLE"), L"t4");

    // The last page emptied: the page before it is shown.
    ASSERT_TRUE(handler->ActInvoke(L"CallMoveGridListLastPage", ContextOf(201)).IsEmpty());
    ASSERT_EQ(view.model.GetRowCount(), 1);
    view.model.SetSelectedRows({0});
    view.model.SetCurrentRow(0);
    EXPECT_EQ(Act(*handler, L"CallDeleteGridListItem"), L"");
    EXPECT_EQ(handler->GetRecordCount(), 2);
    EXPECT_EQ(handler->GetPageCount(), 1);
    ASSERT_EQ(view.model.GetRowCount(), 2);
    EXPECT_EQ(RowData(view, 0)->GetValue(L"TITLE"), L"t3");
}

// After a delete the list chose nothing, and the windows that follow its clicks (the read view)
// went on showing the deleted record: the row that takes its place is chosen and clicked.
TEST_F(GridListActionsTest, DeleteChoosesTheRowThatTakesTheDeletedPlace) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    struct Case {
        const char* name;
        int row;
        const wchar_t* chosen;
    } cases[] = {{"a row in the middle", 1, L"t3"}, {"the last row", 3, L"t4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.model.SetSelectedRows({c.row});
        view.model.SetCurrentRow(c.row);
        Acts().calls.clear();
        EXPECT_EQ(Act(*handler, L"CallDeleteGridListItem"), L"");
        ASSERT_NE(view.model.GetSelectedRowData(), nullptr);
        EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"TITLE"), c.chosen);
        int clicks = 0;
        for (const auto& call : Acts().calls)
            clicks += call.args.GetValue(L"EVENT") == L"click" ? 1 : 0;
        EXPECT_EQ(clicks, 1);
    }
}

// A delete that left no row chose nothing, and the read view went on showing the deleted record:
// the click acts run once for no record.
TEST_F(GridListActionsTest, DeleteOfEveryRowClicksNoRecord) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    view.model.SetSelectedRows({0, 1, 2, 3, 4});
    view.model.SetCurrentRow(4);
    Acts().calls.clear();
    EXPECT_EQ(Act(*handler, L"CallDeleteGridListItem"), L"");
    ASSERT_EQ(view.model.GetRowCount(), 0);
    std::vector<CString> clicked;
    for (const auto& call : Acts().calls)
        if (call.args.GetValue(L"EVENT") == L"click")
            clicked.push_back(call.args.GetValue(L"PAM_RESINSTID"));
    EXPECT_EQ(clicked, std::vector<CString>{L"0"});
}

// A remote client's list reads its page again on a timer, which also ran while the delete
// question was open: that read freed the rows chosen before the question, the delete then read
// them and the program crashed. The read waits for the answer and the delete, then runs.
TEST_F(GridListActionsTest, ReadAgainWhileTheDeleteQuestionIsOpenWaitsForTheAnswer) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    const struct {
        const char* name;
        int answer;
        int stored;  // articles after the answer; the list then shows them all
    } cases[] = {{"yes", IDYES, 5}, {"no", IDNO, 6}};
    int next = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.model.SetSelectedRows({0});
        view.model.SetCurrentRow(0);
        const CString chosen = RowData(view, 0)->GetValue(L"TITLE");
        host.questionAnswer = c.answer;
        // Another user stores an article while the question is open, and the timer reads again.
        host.onQuestion = [&] {
            Sql(appDb, "INSERT INTO ARTICLE VALUES(" + std::to_string(next) + ",'t" + std::to_string(next) +
                           "','3','s',1,0)");
            ++next;
            handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
        };
        Act(*handler, L"CallDeleteGridListItem", {{L"DELETETIP", L"1"}});
        host.onQuestion = nullptr;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), c.stored);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE WHERE TITLE='" +
                        std::string(chosen.ToUtf8().GetString()) + "'"),
                  c.answer == IDYES ? 0 : 1);
        EXPECT_EQ(view.model.GetRowCount(), c.stored) << "the read that waited ran after the answer";
    }
}

// A delete of thousands of chosen rows ran one delete per row with no window and no way to stop.
// Many rows are deleted in a window that says how far it is and can stop: the rows not reached
// stay, the box says how many went and how many not, and the list shows the records left.
TEST_F(GridListActionsTest, ManyRowsAreDeletedInAWindowThatCanStop) {
    const struct {
        const char* name;
        int articles;
        int stopAfter;  // deletes before the stop is pressed; 0: never
        int left;
        size_t windows;
    } cases[] = {
        {"a few rows, no window", 5, 0, 0, 0},
        {"many rows", 60, 0, 0, 1},
        {"stopped", 60, 20, 40, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(appDb, "DELETE FROM ARTICLE");
        AddArticles(c.articles);
        TestListView view;
        auto handler = MakeHandler(view, 104);
        ASSERT_EQ(view.model.GetRowCount(), c.articles);
        std::vector<int> all(c.articles);
        for (int i = 0; i < c.articles; ++i)
            all[i] = i;
        view.model.SetSelectedRows(all);
        const size_t windows = host.progressTitles.size();
        const size_t boxes = host.Boxes().size();
        host.cancelAtStep = c.stopAfter ? host.progressSteps + c.stopAfter : 0;
        EXPECT_EQ(Act(*handler, L"CallDeleteGridListItem"), L"");
        host.cancelAtStep = 0;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE"), c.left);
        EXPECT_EQ(host.progressTitles.size() - windows, c.windows);
        if (c.windows) {
            EXPECT_EQ(host.progressTitles.back(), L"正在删除记录");
        }
        if (c.stopAfter) {
            ASSERT_EQ(host.Boxes().size(), boxes + 1);
            EXPECT_EQ(host.Boxes().back().text, L"删除已停止：已删除 20 条记录，40 条记录未删除");
        } else {
            EXPECT_EQ(host.Boxes().size(), boxes);
        }
        EXPECT_EQ(view.model.GetRowCount(), c.left);
        EXPECT_EQ(handler->GetRecordCount(), c.left);
    }
}

// A sheet's fields changed while the delete question was open (another window added a field): the
// list made its grid again and read its rows then, freeing the rows chosen, which the delete read.
// The grid is made again once the delete is over.
TEST_F(GridListActionsTest, FieldsChangedWhileTheDeleteQuestionIsOpenWaitForTheAnswer) {
    AnswerGridMadeLike(1);
    auto grids = [&] {
        std::lock_guard<std::mutex> guard(Acts().lock);
        int count = 0;
        for (const auto& call : Acts().calls)
            count += call.inputs.GetValue(L"MAKE") == L"grid" ? 1 : 0;
        return count;
    };
    TestListView view;
    auto handler = MakeHandler(view, 105);
    ASSERT_EQ(view.model.GetRowCount(), 5);
    ASSERT_EQ(grids(), 1);
    view.model.SetSelectedRows({0});
    view.model.SetCurrentRow(0);
    host.questionAnswer = IDYES;
    int madeWhileAsking = -1;
    host.onQuestion = [&] {
        handler->OnRecordsChanged({GridListCtrl::RecordChange::Kind::Fields, 12, 1, {}});
        madeWhileAsking = grids();
    };
    Act(*handler, L"CallDeleteGridListItem", {{L"DELETETIP", L"1"}});
    host.onQuestion = nullptr;
    Acts().answers.clear();
    EXPECT_EQ(madeWhileAsking, 1) << "the grid waits for the answer";
    EXPECT_EQ(grids(), 2) << "and is made again after the delete";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICLE WHERE ID=1"), 0);
    EXPECT_EQ(Column(view.model, 0), L"t2,t3,t4,t5");
}

// An act asking a record list to read its rows again (records gathered or imported) is dealt to the
// list of the page it was sent from alone: a second page on the same sheet kept the rows it was
// opened with. The other lists of the sheet read theirs again too, once. A list that is no sheet's
// record list (its grid configured, as the attachment and site lists asked on a timer) tells none.
TEST_F(GridListActionsTest, ARefreshAskedOfOneListReadsTheOtherListsOfTheSheet) {
    const struct {
        const char* name;
        int asked;
        const wchar_t* other;  // the other list's rows after
        int reads;             // lists that read again
    } cases[] = {
        {"a sheet's record list", 105, L"t1,t2,t3,t4,t5,t6", 2},
        {"a configured list", 101, L"t1,t2,t3,t4,t5", 1},
    };
    AnswerGridMadeLike(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(appDb, "DELETE FROM ARTICLE WHERE ID=6");
        TestListView first, second;
        auto one = MakeHandler(first, c.asked);
        auto two = MakeHandler(second, 104);
        ASSERT_EQ(Column(second.model, 0), L"t1,t2,t3,t4,t5");
        Sql(appDb, "INSERT INTO ARTICLE VALUES(6,'t6','3','s',1,0)");
        // Each read again ends telling the read views of the sheet.
        struct ReadsAgain : GridListCtrl::IRecordChangeListener {
            int heard = 0;
            void OnRecordsChanged(const GridListCtrl::RecordChange& change) override {
                heard += change.kind == GridListCtrl::RecordChange::Kind::ReadAgain && change.resId == 12;
            }
        } reads;
        GridListCtrl::ListenRecordChanges(&reads);
        Act(*one, L"CallRefreshDBGridRecords");
        GridListCtrl::StopListeningRecordChanges(&reads);
        EXPECT_EQ(Column(first.model, 0), L"t1,t2,t3,t4,t5,t6");
        EXPECT_EQ(Column(second.model, 0), c.other);
        EXPECT_EQ(reads.heard, c.reads) << "each list read once";
    }
}

// Rows are found by their resource and record ids after rows went, moved or got their id from a
// save; the lookup once scanned every row for each row an action placed.
TEST_F(GridListActionsTest, RowsAreFoundByTheirIdsAfterDeletesMovesAndSaves) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    GridListCtrl::CRecordListModel& model = view.model;
    ASSERT_EQ(model.GetRowCount(), 5);
    EXPECT_EQ(model.FindRowByResInstID(12, 3), 2);
    EXPECT_EQ(model.FindRowByResInstID(12, 9), -1);
    EXPECT_EQ(model.FindRowByResInstID(13, 3), -1);
    model.SetSelectedRows({0});
    model.DeleteSelectedListItem();
    EXPECT_EQ(model.FindRowByResInstID(12, 1), -1);
    EXPECT_EQ(model.FindRowByResInstID(12, 3), 1);
    model.SetGridListSelectedItem(1);
    ASSERT_EQ(model.MoveSelectedListItem(1), 1);
    EXPECT_EQ(model.FindRowByResInstID(12, 3), 0);
    EXPECT_EQ(model.FindRowByResInstID(12, 2), 1);
    Act(*handler, L"CallAddGridListEmptyRecord", {{L"PAM_PRESETVALUE", L"<TITLE>draft</TITLE>"}});
    const int added = model.GetRowCount() - 1;
    EXPECT_EQ(model.FindRowByResInstID(12, 77), -1);
    RowData(view, added)->SetAt(L"PAM_RESID", L"12");
    RowData(view, added)->SetAt(L"PAM_RESINSTID", L"77");
    EXPECT_EQ(model.FindRowByResInstID(12, 77), added) << "an id written into the row in place";
    EXPECT_EQ(model.GetGridListRowData(12, 4), RowData(view, 2));
}

TEST_F(GridListActionsTest, MovesAndFieldData) {
    TestListView view;
    auto handler = MakeHandler(view, 102);
    auto move = [&](const wchar_t* toward, const wchar_t* number = L"0") {
        Act(*handler, L"CallMoveGridListSelectedItem",
            {{L"PAM_MOVETOWARD", toward}, {L"PAM_GOTORECORDNO", number}});
    };
    move(L"5");
    EXPECT_EQ(handler->GetPageNo(), 3);
    EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"TITLE"), L"t5");
    Acts().calls.clear();
    move(L"3");
    EXPECT_EQ(handler->GetPageNo(), 3);
    EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"TITLE"), L"t5");
    EXPECT_EQ(Acts().Count(L"Record"), 0);
    // A record number with paging: its page, its row.
    move(L"6", L"4");
    EXPECT_EQ(handler->GetPageNo(), 2);
    EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"TITLE"), L"t4");
    EXPECT_EQ(Acts().Count(L"Record"), 1);
    move(L"2");
    EXPECT_EQ(view.model.GetSelectedRowData()->GetValue(L"TITLE"), L"t3");

    // Pairs of different counts change nothing; a query reads row values as bound values.
    Act(*handler, L"CallSetDBGridListFieldData",
        {{L"PAM_ROWFIELDDATA", L"<TITLE>x</TITLE>"},
         {L"PAM_WHICHLISTROW", L"1"},
         {L"PAM_LISTROWRESIDS", L"12,12"},
         {L"PAM_LISTROWINSIDS", L"3"}});
    EXPECT_EQ(Column(view.model, 0), L"t3,t4");
    Act(*handler, L"CallSetDBGridListFieldData",
        {{L"PAM_ROWFIELDDATA", L"<TITLE>SELECT WNAME AS TITLE FROM WRITER WHERE WID=@ID@</TITLE>"},
         {L"PAM_CALCFIELDATA", L"2"}});
    EXPECT_EQ(Column(view.model, 0), L"Ann,t4");
    Act(*handler, L"CallSetDBGridListFieldData",
        {{L"PAM_ROWFIELDDATA", L"<TITLE>@ID@*10</TITLE>"},
         {L"PAM_CALCFIELDATA", L"1"},
         {L"PAM_WHICHLISTROW", L"1"},
         {L"PAM_LISTROWRESIDS", L"12"},
         {L"PAM_LISTROWINSIDS", L"4"}});
    EXPECT_EQ(Column(view.model, 0), L"Ann,40");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=4"), "t4");
}

TEST_F(GridListActionsTest, GridFromQueryTakesTheLastStatementWhole) {
    TestListView view;
    auto handler = MakeHandler(view, 103);
    struct Case {
        const char* name;
        const wchar_t* query;
        const wchar_t* reference;
        std::vector<const wchar_t*> fields;
        int rows;
    } cases[] = {
        {"two one-line statements",
         L"SELECT ID FROM ARTICLE;\nSELECT TITLE, STATE FROM ARTICLE;",
         L"0",
         {L"TITLE", L"STATE"},
         0},
        {"a SELECT over three lines",
         L"SELECT TITLE,\n  WRITERID\nFROM ARTICLE WHERE ID<3",
         L"3",
         {L"TITLE", L"WRITERID"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Act(*handler, L"CallCreateGridFromSQLQuery",
            {{L"PAM_GRIDSQLQUERY", c.query},
             {L"PAM_REFDBGRIDID", c.reference},
             {L"PAM_SQLEXEPOS", L"1"},
             {L"PAM_DBGRIDRESID", L"12"}});
        ISysDBGrid* grid = handler->GetSysDBGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetFields().GetSize(), static_cast<INT_PTR>(c.fields.size()));
        for (size_t i = 0; i < c.fields.size(); ++i) {
            ISysDBGridField* field = grid->GetFields()[i];
            EXPECT_EQ(field->GetFieldID(), -100 - static_cast<int>(i));
            EXPECT_EQ(field->GetFieldName(), c.fields[i]);
            EXPECT_EQ(field->GetFieldCode(),
                      CString(FormatText(L"ID_TABLE_%s_%s", c.reference, c.fields[i])));
        }
        EXPECT_EQ(view.model.GetRowCount(), c.rows);
    }
}

// The condition the rows shown were read with travels by registry id ("@PAM_GRIDFILTERID@", kept
// by the record page with the chosen records): an export's 全部记录 takes the search's records,
// not the whole sheet. The id stays while the search changes and dies with the handler.
TEST_F(GridListActionsTest, TheSearchShownTravelsByRegistryId) {
    TestListView view;
    auto handler = MakeHandler(view, 103);
    CString marker = L"@PAM_GRIDFILTERID@";
    handler->CalculateParamValue(marker);
    const int id = COXObjectRegistry::ParseId(marker);
    ASSERT_NE(COXObjectRegistry::Find(id), nullptr) << Utf8(marker);
    // The bag under the id after each read: the grid's template, the condition and its values.
    auto expectShown = [&](const wchar_t* text, const std::vector<CString>& values) {
        CString again = L"@PAM_GRIDFILTERID@";
        handler->CalculateParamValue(again);
        EXPECT_EQ(COXObjectRegistry::ParseId(again), id);
        COXObject* shown = COXObjectRegistry::Find(id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetValue(L"PAM_RESID"), L"12");
        EXPECT_EQ(shown->GetValue(L"PAM_SQLFILTER"), text);
        std::vector<CString> bound;
        for (int i = 1; i <= COXStringHelper::ParseINT(shown->GetValue(L"PAM_SQLFILTERVALUECOUNT")); ++i)
            bound.push_back(shown->GetValue(CString(FormatText(L"PAM_SQLFILTERVALUE%d", i))));
        EXPECT_EQ(bound, values);
    };
    expectShown(L"ID<=3", {});
    Act(*handler, L"CallFilterDBGridRecords",
        {{L"PAM_SQLFILTER", L"TITLE='t3'"},
         {L"PAM_SQLFILTERBOUND", L"TITLE=?"},
         {L"PAM_SQLFILTERVALUES", L"<V1>t3</V1>"}});
    expectShown(L"TITLE=?", {L"t3"});
    Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", L"ID<3"}});
    expectShown(L"ID<3", {});
    // 全部: the search is dropped, the grid's own condition stays.
    Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", L""}});
    expectShown(L"ID<=3", {});
    handler.reset();
    EXPECT_EQ(COXObjectRegistry::Find(id), nullptr);
}

// A grid whose own condition (GridSQLWhere) or template's filter restricts the sheet handed no
// condition without a search, and the template's filter not with one, and a grid of its own
// statement none at all: the export's 全部记录 took the whole sheet. The condition kept finds
// exactly the records the grid shows.
TEST_F(GridListActionsTest, TheConditionKeptIsTheWholeOneTheRowsWereReadWith) {
    const wchar_t* kStatementRows =
        L"ID IN (SELECT q.ID FROM (SELECT ID,TITLE,12 AS PAM_RESID,ID AS PAM_RESINSTID FROM ARTICLE "
        L"WHERE ID<=4 ORDER BY ID\n) q)";
    const struct {
        const char* name;
        int actInst;
        const wchar_t* search;  // null: no search
        const wchar_t* bound;   // the search's value, if any
        const wchar_t* kept;
        const wchar_t* rows;
    } cases[] = {
        {"the grid's own condition", 103, nullptr, nullptr, L"ID<=3", L"t1,t2,t3"},
        {"a search takes its place", 103, L"ID>1", nullptr, L"ID>1", L"t2,t3,t4,t5"},
        {"the template's filter and the grid's", 107, nullptr, nullptr, L"ID>1 AND (ID<=4)", L"t2,t3,t4"},
        {"the template's filter and a search", 107, L"TITLE=?", L"t5", L"ID>1 AND (TITLE=?)", L"t5"},
        {"no condition", 101, nullptr, nullptr, L"", L"t1,t2,t3,t4,t5"},
        {"the grid's own statement", 106, nullptr, nullptr, kStatementRows, L"t1,t2,t3,t4"},
        {"the grid's own statement reads no search", 106, L"ID<3", nullptr, kStatementRows, L"t1,t2,t3,t4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestListView view;
        auto handler = MakeHandler(view, c.actInst);
        if (c.search && c.bound)
            Act(*handler, L"CallFilterDBGridRecords",
                {{L"PAM_SQLFILTER", CString(L"TITLE='") + c.bound + L"'"},
                 {L"PAM_SQLFILTERBOUND", c.search},
                 {L"PAM_SQLFILTERVALUES", CString(L"<V1>") + c.bound + L"</V1>"}});
        else if (c.search)
            Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", c.search}});
        ASSERT_EQ(Column(view.model, 0), c.rows);
        CString marker = L"@PAM_GRIDFILTERID@";
        handler->CalculateParamValue(marker);
        COXObject* shown = COXObjectRegistry::Find(COXObjectRegistry::ParseId(marker));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetValue(L"PAM_SQLFILTER"), c.kept);
        EXPECT_EQ(shown->GetValue(L"PAM_SQLFILTERVALUECOUNT"), c.bound ? L"1" : L"0");
        // What the export reads with it.
        std::string query = "SELECT TITLE FROM ARTICLE t";
        if (*c.kept)
            query += " WHERE (" + Utf8(c.kept) + ")";
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(appDb, (query + " ORDER BY ID").c_str(), -1, &statement, nullptr),
                  SQLITE_OK);
        if (c.bound)
            sqlite3_bind_text(statement, 1, Utf8(shown->GetValue(L"PAM_SQLFILTERVALUE1")).c_str(), -1,
                              SQLITE_TRANSIENT);
        CString exported;
        while (sqlite3_step(statement) == SQLITE_ROW)
            exported += CString(exported.IsEmpty() ? L"" : L",") +
                        CString::FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        EXPECT_EQ(exported, c.rows);
    }
}

// A grid's statement the export's condition would not find again: a ";" in a comment split it
// (the condition took what followed), a comment at its end hid ") q)", a key column read twice
// (MariaDB refuses it, SQLite takes the first), a text of several statements (the grid runs the
// first, the condition took the last). None is kept: the export says 全部记录. (SQLite here
// refuses a text of several statements or ending in a comment: the grid shows nothing of them.)
TEST_F(GridListActionsTest, AStatementWhoseRecordsAreNotSurelyFoundKeepsNoCondition) {
    const struct {
        const char* name;
        int actInst;
        const wchar_t* rows;
    } cases[] = {
        {"a statement break in a block comment", 109, L"t1,t2"},
        {"a statement break in a line comment", 110, L"t1,t2"},
        {"a line comment", 111, L"t1,t2"},
        {"the key read twice", 112, L"t1,t2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestListView view;
        auto handler = MakeHandler(view, c.actInst);
        ASSERT_EQ(Column(view.model, 0), c.rows);
        CString marker = L"@PAM_GRIDFILTERID@";
        handler->CalculateParamValue(marker);
        COXObject* shown = COXObjectRegistry::Find(COXObjectRegistry::ParseId(marker));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetValue(L"PAM_SQLFILTER"), L"");
    }
}

// The export's 全部记录 took a search the grid did not show: that of a grid whose own statement
// reads no search, and a search whose read failed, which the next read again also took. The
// search kept is the one the rows shown were read with.
TEST_F(GridListActionsTest, TheSearchKeptIsTheOneTheRowsShownWereReadWith) {
    auto shownSearch = [](COXListHandler& handler) {
        CString marker = L"@PAM_GRIDFILTERID@";
        handler.CalculateParamValue(marker);
        COXObject* shown = COXObjectRegistry::Find(COXObjectRegistry::ParseId(marker));
        return shown ? shown->GetValue(L"PAM_SQLFILTER") : CString(L"(none)");
    };
    {
        SCOPED_TRACE("a grid of its own statement whose rows hold no key");
        TestListView view;
        auto handler = MakeHandler(view, 108);
        Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", L"ID<3"}});
        EXPECT_EQ(Column(view.model, 0), L"t1,t2,t3,t4,t5");
        EXPECT_EQ(shownSearch(*handler), L"");
    }
    SCOPED_TRACE("a search whose read failed");
    TestListView view;
    auto handler = MakeHandler(view, 101);
    Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", L"ID<3"}});
    ASSERT_EQ(Column(view.model, 0), L"t1,t2");
    Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", L"NOSUCHCOLUMN=1"}});
    EXPECT_EQ(view.model.GetRowCount(), 0) << "the failure is shown";
    EXPECT_EQ(shownSearch(*handler), L"ID<3");
    handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
    EXPECT_EQ(Column(view.model, 0), L"t1,t2") << "a read again takes the search shown";
    EXPECT_EQ(shownSearch(*handler), L"ID<3");
}

// After a search that found nothing, 全部 or a page the read view beside the list went on showing
// the record clicked last, whatever the list showed: the click acts ran only on a click. After
// such a read they run for the list's current row, or for no record when none is chosen, unless
// they last ran for it.
TEST_F(GridListActionsTest, ClickActsFollowTheCurrentRowAfterASearch) {
    TestListView view;
    auto handler = MakeHandler(view, 101);
    auto click = [&](int row) {
        view.model.SetSelectedRows({row});
        view.model.SetCurrentRow(row);
        handler->HandlerOnItemSelectChange();
    };
    auto search = [&](const wchar_t* filter) {
        Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", filter}});
    };
    const struct {
        const char* name;
        std::function<void()> step;
        std::vector<CString> clicked;  // the records the click acts ran for
    } steps[] = {
        {"the list as read, nobody clicked", [&] { search(L"ID>1"); }, {}},
        {"a click", [&] { click(1); }, {L"3"}},
        {"a search keeping the row", [&] { search(L"ID>2"); }, {}},
        {"a search that finds nothing", [&] { search(L"ID>10"); }, {L"0"}},
        {"全部", [&] { search(L""); }, {}},
        {"a click again", [&] { click(1); }, {L"2"}},
        {"a search without the row", [&] { search(L"ID>2"); }, {L"0"}},
        {"several rows chosen, then a search keeping them",
         [&] {
             view.model.SetSelectedRows({0, 1});
             handler->HandlerOnItemSelectChange();
             search(L"ID>2");
         },
         {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Acts().calls.clear();
        s.step();
        std::vector<CString> clicked;
        for (const auto& call : Acts().calls)
            if (call.args.GetValue(L"EVENT") == L"click")
                clicked.push_back(call.args.GetValue(L"PAM_RESINSTID"));
        EXPECT_EQ(clicked, s.clicked);
    }
}

TEST_F(GridListActionsTest, SearchDialogAndBoldRows) {
    TestListView view;
    auto handler = MakeHandler(view, 103);
    CString answer = Act(*handler, L"CallAdvanceSearchRecordDlg");
    EXPECT_NE(answer.Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1);
    COXListHandler::SetSearchDialogRunner([](const CString&, CBoundSql& filter) {
        filter = CBoundSql(L"TITLE=?");
        filter.values.Add(L"t2");
        return 1;
    });
    EXPECT_EQ(Act(*handler, L"CallAdvanceSearchRecordDlg"), L"");
    EXPECT_EQ(Column(view.model, 0), L"t2");
    // The bound form of a filter from the search travels beside its literal text.
    Act(*handler, L"CallFilterDBGridRecords",
        {{L"PAM_SQLFILTER", L"TITLE='t3'"},
         {L"PAM_SQLFILTERBOUND", L"TITLE=?"},
         {L"PAM_SQLFILTERVALUES", L"<V1>t3</V1>"}});
    EXPECT_EQ(Column(view.model, 0), L"t3");
    Act(*handler, L"CallFilterDBGridRecords", {{L"PAM_SQLFILTER", L"ID<3"}});
    EXPECT_EQ(Column(view.model, 0), L"t1,t2");

    // Dynamic bold: the shown row 1 (STATE 1) toggles to 0; hidden row 4 starts from the flag.
    Sql(appDb, "UPDATE ARTICLE SET STATE=0 WHERE ID=4");
    Act(*handler, L"CallSetDBGridListRowsBold",
        {{L"PAM_GRIDLISTROWINSIDS", L"1,4"},
         {L"PAM_SETBOLDRESID", L"12"},
         {L"PAM_BOLDSHOWFLAG", L"1"},
         {L"PAM_DYNAMICBOLDSHOW", L"1"},
         {L"PAM_BOLDFIELD", L"STATE"}});
    EXPECT_EQ(view.model.GetRow(0)->bold, 0);
    EXPECT_EQ(Count("SELECT STATE FROM ARTICLE WHERE ID=1"), 0);
    EXPECT_EQ(Count("SELECT STATE FROM ARTICLE WHERE ID=4"), 1);
    EXPECT_EQ(RowData(view, 0)->GetValue(L"STATE"), L"0");
    // The colour dialog cancelled (the headless answer) changes nothing.
    Act(*handler, L"CallSetDBGridListRowsColor",
        {{L"PAM_GRIDLISTROWRESIDS", L"12"},
         {L"PAM_GRIDLISTROWINSIDS", L"1"},
         {L"PAM_COLORMETHOD", L"0"},
         {L"PAM_COLORFIELD", L"STATE"}});
    EXPECT_EQ(Count("SELECT STATE FROM ARTICLE WHERE ID=1"), 0);
}
