// The record edit list under Xvfb: "CallCreateRecordEditList" in place, a card's fields as rows,
// two values edited in the grid's own editors and saved into the table.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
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
    // Types text into the value cell of the row through the grid's editor.
    static void EditValue(COXRecordEditList& list, int row, const wchar_t* text) {
        list.SetGridCursor(row, 1);
        list.EnableCellEditControl();
        PumpPending();
        wxGridCellEditor* editor = list.GetCellEditor(row, 1);
        auto* control = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        ASSERT_NE(control, nullptr);
        control->SetValue(text);
        editor->DecRef();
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
    list->SetGridCursor(0, 1);
    list->EnableCellEditControl();
    PumpPending();
    wxGridCellEditor* editor = list->GetCellEditor(0, 1);
    auto* control = dynamic_cast<wxTextCtrl*>(editor->GetControl());
    editor->DecRef();
    ASSERT_NE(control, nullptr);
    control->SetValue("typed for record 2");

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
