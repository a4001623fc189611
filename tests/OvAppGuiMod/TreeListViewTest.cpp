// The tree-list view without a window, over the SQLite world: every row of a read kept, row keys,
// nested rows, updates, drops (a row's own subtree refused), cell commits, check columns, batch
// series, the cell moves of the editor keys and the edit gates.
#include <gtest/gtest.h>

#include "GridListWorld.h"
#include "OrvoAppLib/OXDraggingContext.h"
#include "OvAppGuiMod/lists/TreeListView.h"
#include "OvComClient/metadata/ISysDBGridField.h"

using BCGPListCtrl::CTreeListView;
using BCGPListCtrl::TreeDropSource;
using GridListCtrl::COXListHandler;

namespace {

// A tree-list view with its recording sinks and handler, as the window holds them.
struct TestTreeView {
    TestTreeView() {
        view.SetImageSinks(&items, &headers);
        view.SetRecordListSink(&sink);
    }
    CTreeListView view;
    RecordingImages items, headers;
    RecordingSink sink;
    std::unique_ptr<COXListHandler> handler;
};

}  // namespace

class TreeListViewTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
    }
    void Open(TestTreeView& tree, int actInstId) {
        tree.handler = std::make_unique<COXListHandler>();
        tree.view.SetHandler(tree.handler.get());
        tree.view.SetContextText(ContextOf(actInstId));
        tree.view.CreateBaseListCtrl();
    }
    // The first column of the visible rows, joined by ",".
    static CString Shown(const CTreeListView& view, int column = 0) {
        CString out;
        for (int row = 0; row < view.GetRowCount(); ++row)
            out += (row ? L"," : L"") + view.GetCellText(row, column);
        return out;
    }
    // The rows of a tree grid: 1 > (2 > 4), 3; 5 alone, by PID.
    void AddTree() {
        Sql(appDb,
            "INSERT INTO ARTICLE VALUES(1,'a','3','s',1,0),(2,'b','3','s',1,1),(3,'c','3','s',1,1),"
            "(4,'d','3','s',1,2),(5,'e','3','s',1,0)");
        AddGrid(1,
                "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle><AutoTreeMethod>0</"
                "AutoTreeMethod>"
                "<ShowAsPage>0</ShowAsPage><RowIDField>ID</RowIDField><PRowIDField>PID</"
                "PRowIDField><OrderByFields>ID</OrderByFields><DraggingFieldName>PID</DraggingFieldName>"
                "<RefTargetFieldName>ID</RefTargetFieldName>",
                {{"TITLE",
                  "<AllowEdit>1</AllowEdit><InputType>112</InputType><EnableBatchEdit>1</EnableBatchEdit>"},
                 {"STATE", "<AllowEdit>1</AllowEdit><InputType>111</InputType>"},
                 {"WRITERID",
                  "<AllowEdit>1</AllowEdit><InputType>113</InputType><ComboBoxListValue>north,3;south,5</"
                  "ComboBoxListValue>"},
                 {"SECRET",
                  "<AllowEdit>1</AllowEdit><InputType>112</InputType><EnableEditControl>1</EnableEditControl>"
                  "<EnableEditExpress>((STATE</EnableEditExpress>"},
                 {"ID", "<ColumnWidth>0</ColumnWidth>"}});
        AddActInst(101, 5, "<DBGRIDID>1</DBGRIDID>");
    }
};

// A read of 2,000 rows keeps every row: nothing empties the view at 1,500, so a later save finds
// all new and modified rows.
TEST_F(TreeListViewTest, EveryRowOfAReadStays) {
    Sql(appDb,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
        "INSERT INTO ARTICLE SELECT i,'t'||i,'3','s',1,0 FROM n");
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>0</GridStyle><ShowAsPage>0</ShowAsPage>"
        "<OrderByFields>ID</OrderByFields>",
        {{"TITLE", ""}, {"ID", "<ColumnWidth>1500</ColumnWidth>"}});
    AddActInst(101, 5, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestTreeView tree;
    Open(tree, 101);
    ASSERT_EQ(tree.view.GetRowCount(), 2000);
    EXPECT_EQ(tree.view.GetCellText(1999, 0), L"t2000");
    EXPECT_EQ(tree.view.GetColumns()[1].width, 100) << "a width above 1000 becomes 100";
    EXPECT_EQ(tree.view.FindRowByResInstID(12, 1500), 1);
    EXPECT_EQ(tree.view.FindRowByResInstID(12, 2001), -1);

    // A record with a resource id and no instance id gets a row, no key, and one log line.
    COXObject record;
    record.SetAt(L"PAM_RESID", L"5");
    record.SetAt(L"PAM_RESINSTID", L"0");
    record.SetAt(L"TITLE", L"half");
    ASSERT_NE(tree.view.CreateListItemRecordRow(record, 1, 0), nullptr);
    EXPECT_EQ(tree.view.GetRowCount(), 2001);
    EXPECT_EQ(tree.view.FindRowByResInstID(5, 0), -1);
    EXPECT_EQ(LogCount(L"RESID and INSID not both >0,RESID=5, INSID=0"), 1);
    // Moving to the top or bottom moves nothing.
    tree.view.SetGridListSelectedItem(2000);
    EXPECT_EQ(tree.view.MoveSelListItemToTop(), 1);
    EXPECT_EQ(tree.view.GetCellText(0, 0), L"t1");
}

TEST_F(TreeListViewTest, NestedRowsUpdatesAndRemovals) {
    AddTree();
    ASSERT_EQ(Start(), 1);
    TestTreeView tree;
    Open(tree, 101);
    tree.view.ExpandTopLevelNodes();
    EXPECT_EQ(Shown(tree.view), L"a,b,c,e");
    ASSERT_TRUE(tree.view.ToggleRow(1));
    EXPECT_EQ(Shown(tree.view), L"a,b,d,c,e");
    EXPECT_EQ(tree.view.Tree().Depth(tree.view.NodeOfRow(2)), 2);

    // Only the keys the record has change; the shown cells follow.
    COXObject values;
    values.SetAt(L"TITLE", L"B2");
    values.SetAt(L"NEWKEY", L"x");
    EXPECT_EQ(tree.view.UpdateListItemRecordRow(values, 12, 2), 1);
    COXObject* b = tree.view.GetGridListRowData(12, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetValue(L"TITLE"), L"B2");
    CString absent;
    EXPECT_FALSE(b->Lookup(L"NEWKEY", absent));
    EXPECT_EQ(tree.view.GetCellText(1, 0), L"B2");
    EXPECT_TRUE(tree.handler->IsRecordModified(b));
    // (0, 0) means the selected row: none selected, nothing changes.
    EXPECT_EQ(tree.view.UpdateListItemRecordRow(values, 0, 0), 0);

    // Removing b takes d with it, keys included.
    tree.view.SetGridListSelectedItem(1);
    EXPECT_EQ(tree.view.DeleteSelectedListItem(), 1);
    EXPECT_EQ(Shown(tree.view), L"a,c,e");
    EXPECT_EQ(tree.view.FindRowByResInstID(12, 4), -1);
    CArray<COXObject*> all;
    tree.view.GetListAllRowData(all);
    EXPECT_EQ(all.GetSize(), 3);
}

// Dropping rows onto one of themselves or into their own subtree is refused with the box; a
// move in style 4 puts the row last under the target and rewrites its parent field.
TEST_F(TreeListViewTest, DropsRefuseARowsOwnSubtree) {
    AddTree();
    ASSERT_EQ(Start(), 1);
    TestTreeView tree;
    Open(tree, 101);
    tree.view.ExpandTopLevelNodes();
    tree.view.ToggleRow(1);  // a, b, d, c, e
    TreeDropSource same;
    same.sameControl = true;
    same.resId = 12;
    same.draggingField = L"PID";
    same.refTargetField = L"ID";

    struct Case {
        const char* name;
        int target;
    } refused[] = {{"onto itself", 0}, {"onto a child", 1}, {"onto a grandchild", 2}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        size_t boxes = host.Boxes().size();
        tree.view.SetGridListSelectedItem(0);
        EXPECT_EQ(tree.view.DropRows(c.target, same), 0);
        EXPECT_EQ(Shown(tree.view), L"a,b,d,c,e");
        ASSERT_EQ(host.Boxes().size(), boxes + 1);
        EXPECT_EQ(host.Boxes().back().text, L"不能在当前行释放");
    }

    // c onto e: c goes under e, its PID becomes e's ID.
    tree.view.SetGridListSelectedItem(3);
    EXPECT_EQ(tree.view.DropRows(4, same), 1);
    EXPECT_EQ(Shown(tree.view), L"a,b,d,e,c");
    COXObject* c = tree.view.GetGridListRowData(12, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValue(L"PID"), L"5");
    EXPECT_TRUE(tree.handler->IsRecordModified(c));
}

TEST_F(TreeListViewTest, CommitsChecksAndBatchSeries) {
    AddTree();
    ASSERT_EQ(Start(), 1);
    TestTreeView tree;
    Open(tree, 101);
    // Flat enough: a, c, e at the top, b under a (closed).
    ASSERT_EQ(Shown(tree.view), L"a,e");
    tree.view.ExpandTopLevelNodes();
    ASSERT_EQ(Shown(tree.view), L"a,b,c,e");
    COXObject* a = tree.view.RecordOfRow(0);

    struct Case {
        const char* name;
        int column;
        const wchar_t* text;
        const wchar_t* shown;
        const wchar_t* stored;
    } commits[] = {
        {"edit", 0, L"new", L"new", L"new"},
        {"combo label and value", 2, L"north,3", L"north", L"3"},
        {"combo label alone", 2, L"north", L"north", L""},
    };
    for (const Case& c : commits) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(tree.view.SetCellText(0, c.column, c.text));
        EXPECT_EQ(tree.view.GetCellText(0, c.column), c.shown);
        ISysDBGridField* field = tree.view.GetColumnDBGridField(c.column);
        EXPECT_EQ(a->GetValue(field->GetFieldName()), c.stored);
    }
    EXPECT_FALSE(tree.view.SetCellText(0, 4, L"9")) << "ID is not editable";

    // The check column: a cell click's commit and the column action with a condition.
    EXPECT_EQ(tree.view.GetCellCheck(0, 1), 1);
    EXPECT_TRUE(tree.view.SetCellText(0, 1, L"0"));
    EXPECT_EQ(tree.view.GetCellCheck(0, 1), 0);
    EXPECT_EQ(a->GetValue(L"STATE"), L"0");
    EXPECT_EQ(tree.view.SetGridListColumnCheck(L"STATE", 1, L"ID > 2"), 1);
    EXPECT_EQ(tree.view.GetCellCheck(0, 1), 0);
    EXPECT_EQ(tree.view.GetCellCheck(2, 1), 1);
    EXPECT_EQ(tree.view.SetGridListColumnCheck(L"TITLE", 1, L""), 0) << "only check-box columns";

    // A series over three rows from "A-007".
    tree.view.SetCellText(0, 0, L"A-007");
    auto menu = tree.view.PrepareBatchEditMenu(0, 0, 0, 0, 2, 0);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[3].text, L"数字 007 递增");
    EXPECT_TRUE(tree.view.RunBatchCommand(menu[3].id));
    EXPECT_EQ(Shown(tree.view), L"A-007,A-008,A-009,e");
    tree.view.SetCellText(0, 0, L"A-001");
    menu = tree.view.PrepareBatchEditMenu(0, 0, 0, 0, 2, 0);
    EXPECT_TRUE(tree.view.RunBatchCommand(menu[4].id));
    EXPECT_EQ(Shown(tree.view), L"A-001,A-000,A-001,e");
    EXPECT_TRUE(tree.view.RunBatchCommand(36866));
    tree.view.SetCellText(1, 0, L"x-y");
    menu = tree.view.PrepareBatchEditMenu(1, 0, 0, 0, 2, 0);
    EXPECT_TRUE(tree.view.RunBatchCommand(36865));
    EXPECT_EQ(Shown(tree.view), L"x-y,x-y,x-y,e") << "the same value everywhere";
}

// Upper or lower case over a block that reached a combo or check column wrote the changed label
// back alone, which stored an empty value in place of the picked one and cleared every check box.
TEST_F(TreeListViewTest, BatchCaseKeepsPickedValues) {
    AddTree();
    ASSERT_EQ(Start(), 1);
    TestTreeView tree;
    Open(tree, 101);
    tree.view.ExpandTopLevelNodes();
    ASSERT_EQ(Shown(tree.view), L"a,b,c,e");
    struct Case {
        const char* name;
        unsigned command;
        const wchar_t* titles;
    } cases[] = {
        {"upper case", 36866, L"A,B,C,e"},
        {"lower case", 36867, L"a,b,c,e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows 0-2, from the title column to the combo column.
        tree.view.PrepareBatchEditMenu(0, 0, 0, 0, 2, 2);
        EXPECT_TRUE(tree.view.RunBatchCommand(c.command));
        EXPECT_EQ(Shown(tree.view), c.titles);
        EXPECT_EQ(Shown(tree.view, 2), L"Ann,Ann,Ann,Ann") << "the combo's labels stay as they were";
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(tree.view.RecordOfRow(row)->GetValue(L"WRITERID"), L"3") << row;
            EXPECT_EQ(tree.view.GetCellCheck(row, 1), 1) << row;
        }
    }
}

TEST_F(TreeListViewTest, EditGatesAndCellMoves) {
    AddTree();
    ASSERT_EQ(Start(), 1);
    TestTreeView tree;
    Open(tree, 101);
    tree.view.ExpandTopLevelNodes();
    std::vector<std::pair<int, int>> started;
    tree.view.SetEditCellStarter([&](int row, int column) {
        started.emplace_back(row, column);
        return true;
    });
    ISysDBGridField* field = nullptr;
    EXPECT_EQ(tree.view.CellEditorFor(0, 0, &field), BCGPListCtrl::CELLEDITOR_EDIT);
    EXPECT_EQ(tree.view.CellEditorFor(0, 2, &field), BCGPListCtrl::CELLEDITOR_COMBO);
    EXPECT_EQ(tree.view.CellEditorFor(0, 1, &field), BCGPListCtrl::CELLEDITOR_NONE) << "check boxes toggle";
    EXPECT_EQ(tree.view.CellEditorFor(0, 4, &field), BCGPListCtrl::CELLEDITOR_NONE) << "not AllowEdit";
    EXPECT_EQ(tree.view.CellEditorFor(-1, 0, &field), BCGPListCtrl::CELLEDITOR_NONE);
    // An edit condition that cannot be evaluated leaves the cell editable, with one warning.
    EXPECT_EQ(tree.view.CellEditorFor(0, 3, &field), BCGPListCtrl::CELLEDITOR_EDIT);
    EXPECT_EQ(LogCount(L"SECRET cannot be evaluated"), 1);

    // Tab from the last cell of the last row and Shift+Tab from the first start nothing.
    int lastRow = tree.view.GetRowCount() - 1, lastCol = static_cast<int>(tree.view.GetColumns().size()) - 1;
    EXPECT_FALSE(tree.view.MoveCellEditor(BCGPListCtrl::MOVE_NEXT, lastRow, lastCol));
    EXPECT_FALSE(tree.view.MoveCellEditor(BCGPListCtrl::MOVE_PREVIOUS, 0, 0));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(tree.view.MoveCellEditor(BCGPListCtrl::MOVE_NEXT, 0, lastCol));
    EXPECT_TRUE(tree.view.MoveCellEditor(BCGPListCtrl::MOVE_UP, 2, 1));
    EXPECT_EQ(started, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
    EXPECT_EQ(tree.view.GetGridListSelectedItem(), 1);
}
