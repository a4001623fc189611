// The record edit list under Xvfb: "CallCreateRecordEditList" in place, a card's fields as rows,
// two values edited in the grid's own editors and saved into the table.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "WxTestSupport.h"

using namespace RecordEditList;

class RecordEditWindowTest : public GridListWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(3);
        Sql(config,
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(7,'edit list',0,'','GUID_OVAPPGUIMODULE','CallCreateRecordEditList'),"
            "(8,'card',0,'','GUID_TESTACTS','Card')");
        AddActInst(101, 7,
                   "<PAM_CREATEFLAG>64</PAM_CREATEFLAG><PAM_LOADCARDMETHOD>1</PAM_LOADCARDMETHOD>"
                   "<PAM_LOADCARDACTINSID>102</PAM_LOADCARDACTINSID><PAM_RECORD_RESID>12</PAM_RECORD_RESID>"
                   "<PAM_SQLEXEPOS>1</PAM_SQLEXEPOS><PAM_COLUMNNAMETITLE>Field</PAM_COLUMNNAMETITLE>"
                   "<PAM_COLUMNVALUETITLE>Value</PAM_COLUMNVALUETITLE>");
        AddActInst(102, 8);
        ASSERT_EQ(Start(), 1);
        Acts().answers[L"Card"] =
            L"<ROOT><CARDPROP><SysCardID>9</SysCardID></CARDPROP><CARDFIELDCOL>"
            L"<CARDFIELDCOL_ITEM><FieldName>TITLE</FieldName><Caption>Title</Caption><InputType>112</"
            L"InputType>"
            L"</CARDFIELDCOL_ITEM><CARDFIELDCOL_ITEM><FieldName>SECRET</FieldName><Caption>Secret</Caption>"
            L"<InputType>112</InputType></CARDFIELDCOL_ITEM></CARDFIELDCOL></ROOT>";
        frame = new wxFrame(nullptr, wxID_ANY, "record edit", wxDefaultPosition, wxSize(480, 300));
        frame->Show();
        PumpPending();
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        PumpPending();
        GridListWorld::TearDown();
    }
    // Types text into the value cell of the row through the grid's editor, left open.
    static void TypeOpen(COXRecordEditList& list, int row, const wchar_t* text) {
        list.SetGridCursor(row, 1);
        list.EnableCellEditControl();
        PumpPending();
        wxGridCellEditor* editor = list.GetCellEditor(row, 1);
        auto* control = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        editor->DecRef();
        ASSERT_NE(control, nullptr);
        control->SetValue(text);
    }
    // The same, the editor closed after.
    static void EditValue(COXRecordEditList& list, int row, const wchar_t* text) {
        ASSERT_NO_FATAL_FAILURE(TypeOpen(list, row, text));
        list.DisableCellEditControl();
        PumpPending();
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
    wxFrame* frame = nullptr;
};

TEST_F(RecordEditWindowTest, EditTwoValuesAndSave) {
    CString parent = HandleToText(GetWindowHandle(frame));
    CString answer = app->ActInvoke(101, ContextOf(101, {{L"PAM_INPLACEWND", parent}}));
    PumpPending();
    auto* container = dynamic_cast<COXRecordEditContainer*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(container, nullptr);
    COXRecordEditList* list = container->GetList();
    ASSERT_EQ(list->GetNumberRows(), 2);
    EXPECT_EQ(FromWx(list->GetCellValue(0, 0)), L"Title");
    EXPECT_TRUE(list->IsReadOnly(0, 0));
    COXRecordEditHandler* handler = list->GetHandler();
    handler->ActInvoke(L"CallLoadEditListRecord", ContextOf(101, {{L"PAM_LOADRECORDMETHOD", L"0"},
                                                                  {L"PAM_RECORD_RESID", L"12"},
                                                                  {L"PAM_RECORD_INSID", L"2"},
                                                                  {L"PAM_SQLEXEPOS", L"1"}}));
    EXPECT_EQ(FromWx(list->GetCellValue(0, 1)), L"t2");
    EditValue(*list, 0, L"new title");
    EditValue(*list, 1, L"hidden");
    EXPECT_EQ(handler->ActInvoke(L"CallSaveEditListRecord", ContextOf(101)), L"");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "new title");
    EXPECT_EQ(Text("SELECT SECRET FROM ARTICLE WHERE ID=2"), "hidden");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM ARTICLE"), "3");
    // A closed field's value cell cannot be edited.
    handler->ActInvoke(L"CallEnableListFieldEdit",
                       ContextOf(101, {{L"PAM_FIELDNAMES", L"SECRET"}, {L"PAM_ENABLEFLAG", L"1"}}));
    EXPECT_TRUE(list->IsReadOnly(1, 1));
    // The record through message 5145.
    CString values;
    SendMessage(list->GetSafeHwnd(), 5145, 0, reinterpret_cast<LPARAM>(&values));
    EXPECT_NE(values.Find(L"<TITLE>new title</TITLE>"), -1);
}

// A list read again on a timer moved to another row while a value was being typed: the record edit
// list loaded that row's record under the open editor and the text typed for the first record was
// written into the second. The list keeps the record being edited until the editor closes.
TEST_F(RecordEditWindowTest, ARecordLoadedWhileAValueIsTypedWaitsForTheEditor) {
    CString parent = HandleToText(GetWindowHandle(frame));
    CString answer = app->ActInvoke(101, ContextOf(101, {{L"PAM_INPLACEWND", parent}}));
    PumpPending();
    auto* container = dynamic_cast<COXRecordEditContainer*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(container, nullptr);
    COXRecordEditList* list = container->GetList();
    COXRecordEditHandler* handler = list->GetHandler();
    auto load = [&](const wchar_t* id) {
        handler->ActInvoke(L"CallLoadEditListRecord", ContextOf(101, {{L"PAM_LOADRECORDMETHOD", L"0"},
                                                                      {L"PAM_RECORD_RESID", L"12"},
                                                                      {L"PAM_RECORD_INSID", id},
                                                                      {L"PAM_SQLEXEPOS", L"1"}}));
    };
    load(L"2");
    ASSERT_EQ(FromWx(list->GetCellValue(0, 1)), L"t2");
    ASSERT_NO_FATAL_FAILURE(TypeOpen(*list, 0, L"typed for record 2"));

    load(L"3");
    PumpPending();
    EXPECT_TRUE(list->IsCellEditControlEnabled());
    list->DisableCellEditControl();
    PumpPending();
    EXPECT_EQ(FromWx(list->GetCellValue(0, 1)), L"typed for record 2");
    EXPECT_EQ(handler->ActInvoke(L"CallSaveEditListRecord", ContextOf(101)), L"");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "typed for record 2");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=3"), "t3") << "nothing typed reaches another record";

    // With the editor closed the next load shows the record asked for.
    load(L"3");
    EXPECT_EQ(FromWx(list->GetCellValue(0, 1)), L"t3");
}

// Text typed in the record fields beside a grid stayed with the old record when the user chose
// another row: the grid showed the new row, the fields the old record, and the next save or typing
// went into the old record. A row the user chooses now asks whether to save what was typed (yes
// saves it, no drops it) and then shows the new row; a list read again on its own still leaves the
// record being typed alone.
TEST_F(RecordEditWindowTest, ARowTheUserChoosesAsksToSaveWhatWasTyped) {
    InstallGuiThreadRunner();
    Sql(config,
        "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
        "(9,'grid list',0,'','GUID_OVAPPGUIMODULE','CallCreateGridList'),"
        "(10,'row click',0,'','GUID_TESTACTS','RowClick')");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><SelectWholeRow>1</"
            "SelectWholeRow><OrderByFields>ID</OrderByFields><CLKActInsIDs>201</CLKActInsIDs>",
            {{"TITLE", ""}});
    AddActInst(103, 9, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    AddActInst(201, 10);
    if (IComClientObject* metadata = GetClientObject())
        metadata->ClearCache();
    CString parent = HandleToText(GetWindowHandle(frame));
    auto* container = dynamic_cast<COXRecordEditContainer*>(
        GetHandleWindow(HandleFromText(app->ActInvoke(101, ContextOf(101, {{L"PAM_INPLACEWND", parent}})))));
    auto* grids = dynamic_cast<GridListCtrl::COXGridContainer*>(
        GetHandleWindow(HandleFromText(app->ActInvoke(103, ContextOf(103, {{L"PAM_INPLACEWND", parent}})))));
    PumpPending();
    ASSERT_NE(container, nullptr);
    ASSERT_NE(grids, nullptr);
    COXRecordEditList* list = container->GetList();
    COXRecordEditHandler* handler = list->GetHandler();
    GridListCtrl::COXGridListCtrl* grid = grids->GetGridView();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }));
    // The row's click act loads the record into the fields, as a record page's does.
    Acts().onCall[L"RowClick"] = [&](const RecordingActs::Call& call) {
        handler->ActInvoke(L"CallLoadEditListRecord",
                           ContextOf(101, {{L"PAM_LOADRECORDMETHOD", L"0"},
                                           {L"PAM_RECORD_RESID", L"12"},
                                           {L"PAM_RECORD_INSID", call.args.GetValue(L"PAM_RESINSTID")},
                                           {L"PAM_SQLEXEPOS", L"1"}}));
    };
    // The row chosen as a click chooses it: the row selected, the cursor on it.
    auto choose = [&](int row) {
        grid->ClearSelection();
        grid->SelectRow(row);
        grid->SetGridCursor(row, 0);
        PumpPending();
    };
    const struct {
        int answer;
        const char* storedFirst;
    } cases[] = {{IDYES, "typed for t1"}, {IDNO, "t1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
        Sql(appDb, "UPDATE ARTICLE SET TITLE='t1' WHERE ID=1");
        choose(0);
        ASSERT_EQ(FromWx(list->GetCellValue(0, 1)), L"t1");
        ASSERT_NO_FATAL_FAILURE(TypeOpen(*list, 0, L"typed for t1"));
        host.questionAnswer = c.answer;
        const size_t asked = host.Boxes().size();
        choose(1);
        ASSERT_EQ(host.Boxes().size(), asked + 1) << "the user is asked";
        EXPECT_NE(host.Boxes().back().text.Find(L"是否保存"), -1);
        EXPECT_FALSE(list->IsCellEditControlEnabled());
        EXPECT_EQ(FromWx(list->GetCellValue(0, 1)), L"t2") << "the fields follow the grid";
        EXPECT_EQ(handler->GetInstID(), 2);
        EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=1"), c.storedFirst);
        // What is typed next goes into the row shown.
        EditValue(*list, 0, L"for t2");
        EXPECT_EQ(handler->ActInvoke(L"CallSaveEditListRecord", ContextOf(101)), L"");
        EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "for t2");
        EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=1"), c.storedFirst);
        // The save has the grid read its rows again: the next click waits for it.
        ASSERT_TRUE(PumpUntil([&] { return FromWx(grid->GetCellValue(1, 0)) == L"for t2"; }));
        Sql(appDb, "UPDATE ARTICLE SET TITLE='t2' WHERE ID=2");
    }

    // A list read again on its own, its row gone: the click acts run again for another row or
    // none, no question, and the record being typed stays.
    choose(1);
    ASSERT_EQ(handler->GetInstID(), 2);
    ASSERT_NO_FATAL_FAILURE(TypeOpen(*list, 0, L"typed for t2"));
    const size_t asked = host.Boxes().size();
    const int clicks = Acts().Count(L"RowClick");
    Sql(appDb, "DELETE FROM ARTICLE WHERE ID=2");
    grids->GetListHandler()->ActInvoke(L"CallRefreshDBGridRecords", L"");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2 && Acts().Count(L"RowClick") > clicks; }));
    PumpPending();
    EXPECT_EQ(host.Boxes().size(), asked);
    EXPECT_TRUE(list->IsCellEditControlEnabled());
    EXPECT_EQ(handler->GetInstID(), 2);
    list->DisableCellEditControl();
    PumpPending();
    EXPECT_EQ(FromWx(list->GetCellValue(0, 1)), L"typed for t2");
    UninstallGuiThreadRunner();
}
