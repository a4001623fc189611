// The script editor made by "CallCreateMacroEdit" in place over the record list tests' SQLite
// world: a stored Lua script opened, edited, and saved to SYSAPPSCRIPT with Ctrl+S.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/pages/CustomEditCtrl.h"
#include "OvComClient/services/ISQLClient.h"
#include "WxTestSupport.h"

namespace {

// Opens a stored script in the editor, changes it, and checks that a simulated Ctrl+S writes the
// new text to the database. SetUp adds the script row, the metadata describing its table and the
// act behind instance 40, then shows a frame to host the editor. The test invokes that instance,
// loads script 4 through the editor's handler and sends the key. Stored reads the row back by SQL,
// so the result is judged from the database and not from the editor.
class MacroEditSaveWindowTest : public GridListWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GridListWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is tested here
        // before its databases are used.
        if (HasFatalFailure())
            return;
        // SYSAPPSCRIPT is a table of the configuration database (the world's has fewer columns).
        Sql(config,
            "DROP TABLE SYSAPPSCRIPT;"
            "CREATE TABLE SYSAPPSCRIPT(SCRIPTID INT PRIMARY KEY, SCRIPT TEXT, SCRIPTNAME VARCHAR(50), "
            "SCRIPTTYPE "
            "INT, ENCRYPTFLAG INT);"
            "INSERT INTO SYSAPPSCRIPT VALUES(4,'local a = 1','four',1,0);");
        // The field rows 30 to 34 match the five columns created above, so a column added there
        // needs a row here too.
        Sql(config,
            "INSERT INTO SYSRESTEMPL VALUES(30,'RES_SYSAPPSCRIPT','scripts','SYSAPPSCRIPT','','');"
            "INSERT INTO SYSTABLEDICT VALUES('SYSAPPSCRIPT','scripts','SCRIPTID','SCRIPTNAME');"
            "INSERT INTO SYSFIELDDICT VALUES(30,'SYSAPPSCRIPT','SCRIPTID',2,1,0,0,0,0,''),"
            "(31,'SYSAPPSCRIPT','SCRIPT',4,2,0,0,0,0,''),(32,'SYSAPPSCRIPT','SCRIPTNAME',0,3,0,0,0,0,''),"
            "(33,'SYSAPPSCRIPT','SCRIPTTYPE',2,4,0,0,0,0,''),(34,'SYSAPPSCRIPT','ENCRYPTFLAG',2,5,0,0,0,0,'')"
            ";"
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(8,'script editor',0,'','GUID_OVAPPGUIMODULE','CallCreateMacroEdit');");
        AddActInst(40, 8, "<PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
        frame = new wxFrame(nullptr, wxID_ANY, "script", wxDefaultPosition, wxSize(640, 360));
        frame->Show();
        PumpPending();
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when no frame was made.
        if (frame)
            frame->Destroy();
        PumpPending();
        GridListWorld::TearDown();
    }
    CString Stored() {
        COXObject row;
        GetSQLClient()->ReadQueryRecord(L"SELECT SCRIPT FROM SYSAPPSCRIPT WHERE SCRIPTID=4", &row, 0,
                                        nullptr);
        return row.GetValue(L"SCRIPT");
    }
    wxFrame* frame = nullptr;
};

TEST_F(MacroEditSaveWindowTest, CtrlSSavesTheStoredScript) {
    ASSERT_EQ(Start(), 1);
    CString parent = HandleToText(GetWindowHandle(frame));
    // The answer is the new window's handle as text, turned back into a window below.
    CString answer = app->ActInvoke(40, ContextOf(40, {{L"PAM_INPLACEWND", parent}}));
    PumpPending();
    auto* container =
        dynamic_cast<MacroEditCtrl::COXMacroEditContainer*>(GetHandleWindow(HandleFromText(answer)));
    ASSERT_NE(container, nullptr) << Utf8(answer);
    MacroEditCtrl::COXMacrosEditHandler* handler = container->GetView()->GetHandler();
    ASSERT_NE(handler, nullptr);
    handler->ActInvoke(L"CallLoadScript",
                       ContextOf(40, {{L"PAM_SCRIPTSOURCE", L"0"}, {L"PAM_SCRIPTID", L"4"}}));
    MacroEditCtrl::CCustomEditCtrl* edit = container->GetView()->GetEditCtrl();
    ASSERT_EQ(edit->GetText(), CString(L"local a = 1"));
    // The text must differ from the inserted row, or the wait for the save would succeed without
    // one.
    edit->AppendText("\nreturn a");
    edit->SetFocus();
    // Simulated keys go to whichever window has the focus, and focus can arrive late, so the test
    // waits for it before typing.
    ASSERT_TRUE(PumpUntil([&] { return edit->HasFocus(); }, std::chrono::seconds(20)));
    wxUIActionSimulator keys;
    keys.Char('s', wxMOD_CONTROL);
    // The key is handled only while events are pumped, so the row is polled for up to 20 seconds.
    EXPECT_TRUE(PumpUntil([&] { return Stored() == L"local a = 1\nreturn a"; }, std::chrono::seconds(20)))
        << Utf8(Stored());
    // Ctrl+S saved; no "s" was typed into the script.
    EXPECT_EQ(edit->GetText(), CString(L"local a = 1\nreturn a"));
}

}  // namespace
