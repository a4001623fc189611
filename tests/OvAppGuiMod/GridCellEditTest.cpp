// The grid view's model without a window: the editor a cell gets by its field's InputType and
// value, choice cells showing option names, edits written back into the row data, and rows nested
// by their parent id.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GridListWorld.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"

using GridListCtrl::CellEditor;
using GridListCtrl::COXListHandler;
using GridListCtrl::CRecordListModel;

class GridCellEditTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
    }
};

TEST_F(GridCellEditTest, EditorByInputTypeAndValue) {
    struct Case {
        const char* name;
        std::string props;
        const wchar_t* value;
        CellEditor editor;
    };
    const std::vector<Case> cases = {
        {"check box", "<InputType>111</InputType>", L"1", CellEditor::Bool},
        {"password first", "<InputType>112</InputType><Password>1</Password><EnableSpin>1</EnableSpin>", L"x",
         CellEditor::Password},
        {"mask",
         "<InputType>112</InputType><EnableMask>1</EnableMask><EditMask>DD</EditMask><EditTemplate>__</"
         "EditTemplate>",
         L"12", CellEditor::Mask},
        {"mask without template",
         "<InputType>112</InputType><EnableMask>1</EnableMask><EditMask>DD</EditMask>", L"12",
         CellEditor::Text},
        {"spin in range",
         "<InputType>112</InputType><EnableSpin>1</EnableSpin><MinSpinValue>1</MinSpinValue><MaxSpinValue>9</"
         "MaxSpinValue>",
         L"9", CellEditor::Spin},
        {"spin out of range",
         "<InputType>112</InputType><EnableSpin>1</EnableSpin><MinSpinValue>1</MinSpinValue><MaxSpinValue>9</"
         "MaxSpinValue>",
         L"10", CellEditor::Text},
        {"spin empty range",
         "<InputType>112</InputType><EnableSpin>1</EnableSpin><MinSpinValue>5</MinSpinValue><MaxSpinValue>5</"
         "MaxSpinValue>",
         L"5", CellEditor::Text},
        {"plain edit", "<InputType>112</InputType>", L"a", CellEditor::Text},
        {"combo box", "<InputType>113</InputType>", L"1", CellEditor::Choice},
        {"date", "<InputType>125</InputType><EditDateType>1</EditDateType>", L"", CellEditor::Date},
        {"time", "<InputType>125</InputType>", L"", CellEditor::Time},
        {"font", "<InputType>128</InputType>", L"", CellEditor::Font},
        {"colour", "<InputType>129</InputType>", L"255", CellEditor::Colour},
        {"folder", "<InputType>130</InputType>", L"", CellEditor::Folder},
        {"file", "<InputType>131</InputType>", L"", CellEditor::File},
        {"picture has none", "<InputType>120</InputType>", L"", CellEditor::None},
    };
    std::vector<std::pair<std::string, std::string>> fields;
    for (size_t i = 0; i < cases.size(); ++i)
        fields.emplace_back("F" + std::to_string(i), cases[i].props);
    AddGrid(1, "<SysResID>12</SysResID><LoadData>0</LoadData>", fields);
    ASSERT_EQ(Start(), 1);
    ISysDBGrid* grid = GetClientObject()->GetSysDBGrid(1);
    ASSERT_NE(grid, nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ISysDBGridField* field = grid->GetFieldByName(CString::FromUtf8(("F" + std::to_string(i)).c_str()));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(CRecordListModel::ChooseCellEditor(field, cases[i].value), cases[i].editor);
    }
}

// Choice cells show their option's name, edits reach the row data (and so the list values and
// the acts), cells without AllowEdit refuse them, a time edit keeps the date part.
TEST_F(GridCellEditTest, EditsWriteTheRowData) {
    AddArticles(3);
    Sql(appDb,
        "UPDATE ARTICLE SET STATE=2 WHERE ID=2; UPDATE ARTICLE SET STATE=9 WHERE ID=3;"
        "UPDATE ARTICLE SET SECRET='2026-12-13 10:20:30'");
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<AllowEdit>0</AllowEdit><InputType>112</InputType>"},
             {"STATE",
              "<AllowEdit>1</AllowEdit><InputType>113</InputType><ComboBoxDataSource>0</ComboBoxDataSource>"
              "<ComboBoxListValue>Open,1;Closed,2</ComboBoxListValue>"},
             {"PID", "<AllowEdit>1</AllowEdit><InputType>111</InputType>"},
             {"SECRET", "<AllowEdit>1</AllowEdit><InputType>125</InputType>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    CRecordListModel& model = view.model;
    model.RebuildDisplay();
    ASSERT_EQ(model.GetRowCount(), 3);
    EXPECT_EQ(Column(model, 1), L"Open,Closed,") << "a value that names no option shows empty";
    ASSERT_NE(model.GetChoiceLabels(1), nullptr);
    EXPECT_EQ(model.GetChoiceLabels(1)->GetSize(), 2);
    EXPECT_EQ(model.GetChoiceLabels(0), nullptr);

    struct Edit {
        const char* name;
        int column;
        const wchar_t* text;
        bool taken;
        const wchar_t* field;
        const wchar_t* stored;
        const wchar_t* shown;
    };
    const Edit edits[] = {
        {"read-only cell", 0, L"new", false, L"TITLE", L"t1", L"t1"},
        {"option by name", 1, L"Closed", true, L"STATE", L"2", L"Closed"},
        {"unknown option", 1, L"Lost", false, L"STATE", L"2", L"Closed"},
        {"check box", 2, L"7", true, L"PID", L"1", L"1"},
        {"check box off", 2, L"0", true, L"PID", L"0", L"0"},
        {"time keeps the date", 3, L"08:00:00", true, L"SECRET", L"2026-12-13 08:00:00",
         L"2026-12-13 08:00:00"},
    };
    EXPECT_FALSE(handler->IsRecordModified(model.GetRow(0)->data));
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        EXPECT_EQ(model.CommitCellText(0, edit.column, edit.text), edit.taken);
        EXPECT_EQ(model.GetRow(0)->data->GetValue(edit.field), edit.stored);
        EXPECT_EQ(model.GetCellText(0, edit.column), edit.shown);
    }
    EXPECT_TRUE(handler->IsRecordModified(model.GetRow(0)->data)) << "the save action writes the edited row";
    EXPECT_FALSE(handler->IsRecordModified(model.GetRow(1)->data));
    EXPECT_FALSE(model.CommitCellText(5, 1, L"Open")) << "no such row";
    EXPECT_FALSE(model.CommitCellText(0, 9, L"Open")) << "no such column";
}

// Rows name their parent by PRowIDField (a hidden field, so the load SQL reads it): a sub-row leaves the top
// level, a row whose parent comes later stays there, and a row naming itself is not its own parent.
TEST_F(GridCellEditTest, RowsNestByParentId) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'a','3','s',1,0),(2,'a1','3','s',1,1),(3,'a1x','3','s',1,2),"
        "(4,'early','3','s',1,6),(5,'self','3','s',1,5),(6,'late','3','s',1,0),(7,'a2','3','s',1,1)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
            "OrderByFields>"
            "<RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>",
            {{"TITLE", ""}, {"PID", "<Visible>0</Visible>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    CRecordListModel& model = view.model;
    model.RebuildDisplay();
    ASSERT_EQ(model.GetRowCount(), 7);
    CString shown;
    for (int display = 0; display < model.GetDisplayCount(); ++display)
        shown += (display ? L"," : L"") + model.GetCellText(display, 0);
    EXPECT_EQ(shown, L"a,early,self,late");
    EXPECT_EQ(model.GetSubRows(0), (std::vector<int>{1, 6}));
    EXPECT_EQ(model.GetSubRows(1), (std::vector<int>{2}));
    EXPECT_TRUE(model.HasSubRows(0));
    EXPECT_FALSE(model.HasSubRows(4)) << "a row is never its own parent";
    EXPECT_FALSE(model.HasSubRows(5));

    // A removed parent lets its sub-rows go to the top level.
    model.SetGridListSelectedItem(0);
    ASSERT_EQ(model.DeleteSelectedListItem(), 1);
    shown.Empty();
    for (int display = 0; display < model.GetDisplayCount(); ++display)
        shown += (display ? L"," : L"") + model.GetCellText(display, 0);
    EXPECT_EQ(shown, L"a1,early,self,late,a2");
}

// Many chosen rows go in one removal, in whatever order they were chosen: the rest keep their
// order, sub-rows of a removed row rise to the top level and a removed row's id places no later row.
TEST_F(GridCellEditTest, ChosenRowsAreRemovedTogether) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'a','3','s',1,0),(2,'a1','3','s',1,1),(3,'a1x','3','s',1,2),"
        "(4,'b','3','s',1,0),(5,'b1','3','s',1,4),(6,'c','3','s',1,0),(7,'a2','3','s',1,1)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
            "OrderByFields>"
            "<RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>",
            {{"TITLE", ""}, {"PID", "<Visible>0</Visible>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    struct Case {
        const char* name;
        std::vector<int> chosen;
        const wchar_t* rows;    // every row left, in order
        const wchar_t* shown;   // the top level
        const wchar_t* placed;  // the top level after a row naming parent 4 is added
    } cases[] = {
        {"one parent", {0}, L"a1,a1x,b,b1,c,a2", L"a1,b,c,a2", L"a1,b,c,a2"},
        {"parents chosen backwards, twice", {3, 0, 3}, L"a1,a1x,b1,c,a2", L"a1,b1,c,a2", L"a1,b1,c,a2,n"},
        {"a sub-row and its parent", {4, 3}, L"a,a1,a1x,c,a2", L"a,c", L"a,c,n"},
        {"every row", {6, 5, 4, 3, 2, 1, 0}, L"", L"", L"n"},
        {"no row", {}, L"a,a1,a1x,b,b1,c,a2", L"a,b,c", L"a,b,c"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestListView view;
        std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
        CRecordListModel& model = view.model;
        ASSERT_EQ(model.GetRowCount(), 7);
        model.RebuildDisplay();
        model.SetSelectedRows(row.chosen);
        EXPECT_EQ(model.DeleteSelectedListItem(), row.chosen.empty() ? 0 : 1);
        auto rows = [&model] {
            CString text;
            for (int i = 0; i < model.GetRowCount(); ++i)
                text += (i ? L"," : L"") + model.GetRow(i)->data->GetValue(L"TITLE");
            return text;
        };
        auto shown = [&model] {
            CString text;
            for (int display = 0; display < model.GetDisplayCount(); ++display)
                text += (display ? L"," : L"") + model.GetCellText(display, 0);
            return text;
        };
        EXPECT_EQ(rows(), row.rows);
        EXPECT_EQ(shown(), row.shown);
        EXPECT_TRUE(model.GetSelectedRows().empty());
        COXObject record;
        record.SetAt(L"ID", L"8");
        record.SetAt(L"TITLE", L"n");
        record.SetAt(L"PID", L"4");
        model.CreateListItemRecordRow(record, 0, 0);
        model.RebuildDisplay();
        EXPECT_EQ(shown(), row.placed);
    }
}

// A cell edit saved over another user's change of the same record wrote the whole row back, so the
// other user's change was lost without a word. The save now sends the row as it was read: a record
// changed since is refused and writes nothing, the user is asked whether to read the list again
// (no keeps the edit, yes shows the stored rows), and rows nobody else changed are saved.
TEST_F(GridCellEditTest, ACellEditOverAnotherUsersChangeIsRefusedAndOffersTheStoredRows) {
    AddArticles(3);
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"},
             {"SECRET", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    CRecordListModel& model = view.model;
    model.RebuildDisplay();
    ASSERT_EQ(model.GetRowCount(), 3);
    auto stored = [&](const char* column, int id) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql =
            std::string("SELECT ") + column + " FROM ARTICLE WHERE ID=" + std::to_string(id);
        EXPECT_EQ(sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    };
    auto save = [&] { return handler->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101)); };
    const CString changed = L"记录在读取后已被其他用户修改，本次修改未保存";

    ASSERT_TRUE(model.CommitCellText(0, 0, L"mine"));
    ASSERT_TRUE(model.CommitCellText(0, 0, L"mine at last"));
    ASSERT_TRUE(model.CommitCellText(1, 0, L"second row"));
    Sql(appDb, "UPDATE ARTICLE SET SECRET='theirs' WHERE ID=1");  // another user's save

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "no" : "yes");
        host.questionAnswer = answer;
        const size_t asked = host.Boxes().size();
        const CString verdict = save();
        model.RebuildDisplay();
        ASSERT_EQ(host.Boxes().size(), asked + 1) << "one question, no second error box";
        const CString question = host.Boxes().back().text;
        EXPECT_EQ(question.Find(changed), 0) << Utf8(question);
        EXPECT_NE(question.Find(L"是否重新读取列表中的记录"), -1);
        EXPECT_NE(verdict.Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1) << "the acts after the save stop";
        EXPECT_EQ(stored("TITLE", 1), "t1") << "nothing of the refused row is written";
        EXPECT_EQ(stored("SECRET", 1), "theirs");
        EXPECT_EQ(stored("TITLE", 2), "second row") << "a row nobody else changed is saved";
        EXPECT_EQ(model.GetCellText(0, 0), answer == IDNO ? L"mine at last" : L"t1");
        EXPECT_EQ(model.GetCellText(0, 1), answer == IDNO ? L"s" : L"theirs");
        EXPECT_EQ(handler->IsRecordModified(model.GetRow(0)->data), answer == IDNO);
    }
    // The stored record shown, the next edits of it are saved.
    for (const wchar_t* typed : {L"mine again", L"mine once more"}) {
        ASSERT_TRUE(model.CommitCellText(0, 0, typed));
        EXPECT_EQ(save(), L"");
        EXPECT_EQ(stored("TITLE", 1), Utf8(typed));
        EXPECT_EQ(stored("SECRET", 1), "theirs");
    }
}

// A list read again on a timer or after another window's save (another client's records) dropped
// the rows shown with what the user had typed and not saved yet. The read waits until the edits are
// saved, then shows the other user's new and deleted records with the user's chosen row kept.
TEST_F(GridCellEditTest, AReadAgainWaitsForTheEditsNotSavedYet) {
    AddArticles(3);
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    CRecordListModel& model = view.model;
    model.RebuildDisplay();
    ASSERT_EQ(model.GetRowCount(), 3);
    auto titles = [&] {
        model.RebuildDisplay();
        std::vector<CString> shown;
        for (int row = 0; row < model.GetRowCount(); ++row)
            shown.push_back(model.GetCellText(row, 0));
        return shown;
    };
    model.SelectListCtrlItem(12, 3);
    ASSERT_TRUE(model.CommitCellText(0, 0, L"typed, not saved"));
    // Another user adds record 4 and deletes record 2.
    Sql(appDb, "INSERT INTO ARTICLE VALUES(4,'t4','3','s',1,0); DELETE FROM ARTICLE WHERE ID=2");

    handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
    EXPECT_EQ(titles(), (std::vector<CString>{L"typed, not saved", L"t2", L"t3"})) << "the edit is kept";
    EXPECT_TRUE(handler->HasHeldRefresh());
    EXPECT_TRUE(handler->IsRecordModified(model.GetRow(0)->data));

    EXPECT_EQ(handler->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101)), L"");
    EXPECT_FALSE(handler->HasHeldRefresh());
    EXPECT_EQ(titles(), (std::vector<CString>{L"typed, not saved", L"t3", L"t4"}));
    ASSERT_NE(model.GetSelectedRowData(), nullptr);
    EXPECT_EQ(model.GetSelectedRowData()->GetValue(L"ID"), L"3") << "the chosen row stays chosen";

    // With nothing edited the read runs at once.
    Sql(appDb, "INSERT INTO ARTICLE VALUES(5,'t5','3','s',1,0)");
    handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
    EXPECT_EQ(titles().size(), 4u);
    EXPECT_FALSE(handler->HasHeldRefresh());
}

// A title the page wrote over several lines shows on one line (a cell of several lines showed its
// middle line, a blank one); the row keeps the title as stored.
TEST_F(GridCellEditTest, TextWithLineBreaksShowsOnOneLine) {
    AddArticles(3);
    Sql(appDb,
        "UPDATE ARTICLE SET TITLE=char(13)||char(10)||'   Breaking'||char(10)||'   news  today'||char(10) "
        "WHERE ID=1; UPDATE ARTICLE SET TITLE='a  b' WHERE ID=2");
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"}});
    AddActInst(101, 1, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    TestListView view;
    std::unique_ptr<COXListHandler> handler = MakeHandler(view, 101);
    CRecordListModel& model = view.model;
    model.RebuildDisplay();
    ASSERT_EQ(model.GetRowCount(), 3);
    EXPECT_EQ(Column(model, 0), L"Breaking news  today,a  b,t3");
    EXPECT_EQ(model.GetRow(0)->data->GetValue(L"TITLE"), L"\r\n   Breaking\n   news  today\n");
    EXPECT_TRUE(model.CommitCellText(1, 0, L"one\r\ntwo"));
    EXPECT_EQ(model.GetCellText(1, 0), L"one two");
    EXPECT_EQ(model.GetRow(1)->data->GetValue(L"TITLE"), L"one\r\ntwo");
}
