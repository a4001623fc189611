// The window tests' application: a scratch application folder (ORVO_APP_DIR) with links to the
// built modules, the test act library and res/, a fixture configuration database written with
// SQLite (the main window's rows, then each test's), and an application object started
// on the test program's wx application the way COXWinApp starts one (StartAppObject), whose
// start-up opens the main frame through the wx GUI host.
#pragma once

#include <sqlite3.h>
#include <wx/modalhook.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/wx/OXMDIFrameWnd.h"
#include "OrvoAppLib/wx/OXWinApp.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "ScopedAppDir.h"
#include "ScratchFolder.h"
#include "ServiceCaches.h"
#include "WxTestSupport.h"

// Answers every modal dialog with a fixed id without showing it.
class AnswerDialogs : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so a test keeps the object in scope around
    // the code that opens the dialogs.
    explicit AnswerDialogs(int answer) : m_answer(answer) { Register(); }
    ~AnswerDialogs() override { Unregister(); }
    // wx asks the hook before showing a dialog. A result other than wxID_NONE becomes ShowModal's
    // result at once, so no nested event loop runs and nobody has to press a button. Passing
    // wxID_NONE as the answer would let the dialog open and wait.
    int Enter(wxDialog*) override {
        ++asked;
        return m_answer;
    }
    void Exit(wxDialog*) override {}
    // Counts dialogs that were answered though none appeared, so a test can check that a question
    // was asked at all.
    int asked = 0;

private:
    int m_answer;
};

// The application of the tests: the core modules the frame needs, and the main frame 128 after
// the framework's start-up, as the program's application does.
class WxTestApp : public COXAppBase {
public:
    // The names match the links that SetUp makes to the .so files, whether written with .dll or
    // bare. A module added here needs its link there too.
    WxTestApp() {
        m_bCheckSameInstance = 0;
        m_moduleList.Add(L"OvAppDBAMod.dll");
        m_moduleList.Add(L"OvComClient");
        m_moduleList.Add(L"OvComServer");
    }
    int InitInstance() override {
        // A 0 from the base ends the start-up here, before any frame is made; otherwise the
        // frame's own result decides.
        if (!COXAppBase::InitInstance())
            return 0;
        return CreateMDIMainFrame(128);
    }
};

// The fixture runs in a fixed order: SetUp writes the configuration database, the test adds or
// replaces rows with Sql and SysParam, and Start then brings up the application on them. Rows that
// the start-up reads must therefore be written before Start. TearDown calls Stop itself, so a test
// calls it only to look at the state after the end.
class WxAppWorld : public WxTest {
protected:
    // Act instances of the test rows.
    static constexpr int kRecordInst = 9001;
    // A second instance of the same act as 9001, so a test can tell two callers apart: the About
    // menu item names 9001, the Gather button 9002.
    static constexpr int kRecordInst2 = 9002;

    void SetUp() override {
        WxTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        ResetServiceCaches();
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        std::filesystem::path bin(modules);
        for (const char* file :
             {"OvAppDBAMod.so", "OvComClient.so", "OvComServer.so", "WxTestActLib.so", "res"}) {
            if (!std::filesystem::exists(bin / file))
                continue;  // res/ is optional: without it the frame has no icon
            std::error_code error;
            std::filesystem::create_symlink(bin / file, m_folder.path() / file, error);
            ASSERT_FALSE(error) << file << ": " << error.message();
        }
        // ConfigPath builds on this name, so it must be set before the database is opened. A
        // temporary application object is enough to get it.
        m_appName = COXAppBase().GetAppFileName();
        // SQLite creates the file when it does not exist. The connection stays open beside the
        // application until TearDown, so a test can write rows and read them back at any time.
        ASSERT_EQ(sqlite3_open(ConfigPath().ToUtf8().GetString(), &m_db), SQLITE_OK);
        WriteMainWindowRows();
    }

    // The main window's rows: the system parameters, a menu (File with Exit, View with the bar
    // toggles, Help), tool bar 1 with two buttons, status bar 1 with three panes, no app cells, and
    // the test acts (RecordAct 9001 and 9002 of the test library; OpenCellAct 9902).
    void WriteMainWindowRows() {
        // The tables are made without IF NOT EXISTS, so this runs once on a fresh database. They
        // carry no keys or defaults: duplicate ids are accepted, and a column left out of an
        // INSERT is NULL.
        for (
            const char* ddl : {
                "CREATE TABLE SYSAPPPARAM(PARAMID INT, PARAMNAME VARCHAR(50), PARAMVALUE VARCHAR(200), "
                "PARAMTYPE "
                "INT, GROUPFLAG INT, PARENTID INT, PARAMORDER INT, PARAMOPEN INT, PARAMPROP TEXT)",
                "CREATE TABLE SYSAPPMODULE(MODULEID INT, DLLNAME VARCHAR(100))",
                "CREATE TABLE SYSACT(SYSACTID INT, SYSACTNAME VARCHAR(50), ACTTYPE INT, DLLNAME VARCHAR(50), "
                "INTERFACENAME VARCHAR(50), FUNNAME VARCHAR(50), PARAINNAMESTR VARCHAR(200), PUBVARNAMESTR "
                "VARCHAR(200), PUBACTNAMESTR VARCHAR(200), RESID INT)",
                "CREATE TABLE SYSACTMSG(ACTMSGID INT, MSGNAME VARCHAR(20), SYSACTID INT, SENDTYPE INT, "
                "DESTIP "
                "VARCHAR(50))",
                "CREATE TABLE SYSACTINST(ACTINSID INT, SYSACTID INT, INSTNAME VARCHAR(50), POWERID INT, "
                "PARAMSTR "
                "TEXT, EXECMODE INT)",
                "CREATE TABLE SYSMSGDEALER(MSGDEALERID INT, SRCACTINSID INT, ACTMSGID INT, ACTTYPE INT, "
                "DSTACTINSID INT, DEALACTINSIDSTR VARCHAR(200), EXEORDER INT)",
                "CREATE TABLE SYSMENUNODE(NODEID INT, MENUID INT, PARENTID INT, NODETYPE INT, NODECODE "
                "VARCHAR(50), NODENAME VARCHAR(50), NODETIP VARCHAR(100), ACTINSIDS VARCHAR(100), VISIBLE "
                "INT, "
                "NODEORDER INT, LEGENDID INT, POWERID INT, BASICCOMMAND INT, LANGUAGEMENU INT, NODEPROP "
                "TEXT, "
                "ENABLECONTROL INT, ENABLEEXPRESS VARCHAR(100), CHECKCONTROL INT, CHECKEXPRESS VARCHAR(100), "
                "VISIBLECONTROL INT, VISIBLEEXPRESS VARCHAR(100), RADIOCONTROL INT, RADIOEXPRESS "
                "VARCHAR(100))",
                "CREATE TABLE SYSTOOLBAR(TOOLBARID INT, TOOLBARCODE VARCHAR(50), TOOLBARNAME VARCHAR(50), "
                "TOOLBARTYPE INT, LOADACTINSID INT, LEGENDID INT, SMALLICON INT, ENABLETOOLTIPS INT, "
                "ENABLECUSTOMIZE INT, SHOWTEXTLABEL INT, TEXTALIGN INT, TOOLBARPROP TEXT)",
                "CREATE TABLE SYSTOOLBARBTN(BUTTONID INT, PARENTID INT, TOOLBARID INT, LEGENDID INT, POWERID "
                "INT, "
                "BUTTONTYPE INT, BUTTONCODE VARCHAR(50), BUTTONNAME VARCHAR(50), BUTTONPROP TEXT, "
                "BUTTONWIDTH "
                "INT, VISIBLE INT, BTNACTINSIDS VARCHAR(100), BTNTOOLTIP VARCHAR(100), BTNSHOWTEXT INT, "
                "BUTTONTEXT VARCHAR(50), BUTTONMENUID INT, DISPORDER INT, VISIBLECONTROL INT, VISIBLEEXPRESS "
                "VARCHAR(100), ENABLECONTROL INT, ENABLEEXPRESS VARCHAR(100), CHECKCONTROL INT, CHECKEXPRESS "
                "VARCHAR(100), RADIOCONTROL INT, RADIOEXPRESS VARCHAR(100))",
                "CREATE TABLE SysStatusBar(StatusBarID INT, StatusBarCode VARCHAR(50), StatusBarName "
                "VARCHAR(50), "
                "StatusBarProp TEXT)",
                "CREATE TABLE SysStatusPane(StatusBarID INT, IndicatorID INT, IndicatorCode VARCHAR(50), "
                "IndicatorName VARCHAR(50), IndicatorText VARCHAR(100), IndicatorProp TEXT, Stretch INT, "
                "Normal "
                "INT, Noborders INT, Width INT, UseTextColor INT, TextColor INT, UseBkgndColor INT, "
                "BkgndColor "
                "INT, UseLegend INT, LegendID INT, Tooltip VARCHAR(100), TextAlign INT, FontBold INT, "
                "PowerID "
                "INT, Visible INT, DispOrder INT, VisibleControl INT, VisibleExpress VARCHAR(100))",
                "CREATE TABLE SysAppCell(AppCellID INT, CreateType INT, CellRect VARCHAR(50), CellName "
                "VARCHAR(50), ActInsID INT, ToolBarActInsIDs VARCHAR(100), PowerID INT, LOADFLAG INT, "
                "CELLORDER "
                "INT)",
                "CREATE TABLE SysLegend(LegendID INT, LegendName VARCHAR(50), LegendShape TEXT, LegendType "
                "INT, "
                "LegendPos INT, Legend BLOB)",
            })
            Sql(ddl);
        SysParam("APPVERSION", "1.0");
        // These three values are the MENUID, TOOLBARID and StatusBarID of the rows inserted below;
        // change them together.
        SysParam("MainMenuID", "1");
        SysParam("MAINTOOLBARID", "1");
        SysParam("MainStatusBarID", "1");
        SysParam("APPTITLEFORMAT", "Orvo test @APPBUILDDATE@");
        // Acts are reached in steps: the menu item Exit names instance 9003, which points to act
        // 9903, whose function is QuitMainApp. Act 9902 gets no instance here, so a test that
        // needs one adds its own SYSACTINST row.
        Sql("INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(9901,'record',0,'WxTestActLib','','RecordAct'),(9902,'cell',0,'WxTestActLib','','OpenCellAct'),"
            "(9903,'quit',0,'','GUID_MAINFRAMEWND','QuitMainApp'),"
            "(9904,'status bar',0,'','GUID_MAINFRAMEWND','ShowOrHideStatusBar')");
        Sql("INSERT INTO SYSACTINST(ACTINSID,SYSACTID,INSTNAME,POWERID,PARAMSTR,EXECMODE) VALUES"
            "(9001,9901,'record',0,'',0),(9002,9901,'record two',0,'',0),(9003,9903,'quit',0,'',0),"
            "(9004,9904,'status bar',0,'',0)");
        // PARENTID builds the tree: File (1), View (3) and Help (5) have parent 0, and Exit,
        // Status bar and About hang under them. NODEORDER counts within one parent.
        Sql("INSERT INTO SYSMENUNODE(NODEID,MENUID,PARENTID,NODETYPE,NODENAME,ACTINSIDS,VISIBLE,NODEORDER) "
            "VALUES"
            "(1,1,0,2,'File','',1,1),(2,1,1,0,'Exit','9003',1,1),(3,1,0,2,'View','',1,2),"
            "(4,1,3,0,'Status bar','9004',1,1),(5,1,0,2,'Help','',1,3),(6,1,5,0,'About','9001',1,1)");
        Sql("INSERT INTO SYSTOOLBAR(TOOLBARID,TOOLBARNAME,TOOLBARTYPE,SMALLICON,ENABLETOOLTIPS,TEXTALIGN) "
            "VALUES"
            "(1,'Main',0,1,1,0)");
        // Only the first row names an act instance. The middle row has neither text nor act and
        // stands between Gather and Ready by its DISPORDER of 2.
        Sql("INSERT INTO "
            "SYSTOOLBARBTN(BUTTONID,TOOLBARID,BUTTONTYPE,BUTTONTEXT,BTNACTINSIDS,BTNSHOWTEXT,VISIBLE,"
            "DISPORDER) VALUES(1,1,110,'Gather','9002',1,1,1),(2,1,0,'','',0,1,2),"
            "(3,1,117,'Ready','',0,1,3)");
        Sql("INSERT INTO SysStatusBar(StatusBarID,StatusBarName) VALUES(1,'Main')");
        // The first pane has Stretch 1 and no width; the other two have Stretch 0 and a width of
        // 120.
        Sql("INSERT INTO "
            "SysStatusPane(StatusBarID,IndicatorID,IndicatorText,Stretch,Width,Visible,DispOrder) "
            "VALUES(1,1,'Ready',1,0,1,1),(1,2,'Sites: 0',0,120,1,2),(1,3,'Records: 0',0,120,1,3)");
    }

    // Runs also after a skipped or failed SetUp, so the application and the database may both be
    // missing. The application is stopped before the database is closed and the caches are reset.
    void TearDown() override {
        Stop();
        if (m_db)
            sqlite3_close(m_db);
        ResetServiceCaches();
        // The logger is global and outlives the fixture, so a path set during one test would carry
        // over into the next.
        g_AppLogger.SetLogFilePath(L"");
    }

    // The .dll here is an SQLite file named after the application, not a library. Valid once SetUp
    // has set m_appName.
    CString ConfigPath() const { return m_folder / (m_appName + L".dll").GetString(); }

    void Sql(const std::string& sql) {
        char* message = nullptr;
        // A failed assertion returns from Sql only: the test is marked failed, but the caller goes
        // on with its next statement.
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
    }
    // Sets a system parameter (replacing the seeded row of that name).
    void SysParam(const std::string& name, const std::string& value) {
        // The name is compared case-sensitively, so a replacement must be spelled like the seeded
        // row (MainMenuID, but MAINTOOLBARID). Both texts go between single quotes unchanged; a
        // quote inside them must be given doubled.
        Sql("DELETE FROM SYSAPPPARAM WHERE PARAMTYPE=0 AND PARAMNAME='" + name + "'");
        // The new id is the highest plus one, and IFNULL gives 1 on an empty table. The five
        // seeded parameters get 1 to 5; replacing APPVERSION then removes 1 and adds 6.
        Sql("INSERT INTO SYSAPPPARAM(PARAMID,PARAMNAME,PARAMVALUE,PARAMTYPE,GROUPFLAG,PARENTID,PARAMORDER,"
            "PARAMOPEN,PARAMPROP) VALUES((SELECT IFNULL(MAX(PARAMID),0)+1 FROM SYSAPPPARAM),'" +
            name + "','" + value + "',0,0,0,0,0,'')");
    }
    // The first value of a query of the configuration database; empty without a row.
    std::string Value(const std::string& sql) {
        std::string out;
        // A lambda without captures converts to SQLite's C callback, so the result string travels
        // through the void pointer. A failed query gives an empty string as well.
        sqlite3_exec(
            m_db, sql.c_str(),
            [](void* text, int, char** values, char**) {
                auto& value = *static_cast<std::string*>(text);
                // Runs for each row: NULL and empty values are passed over, and once a value is
                // held later rows change nothing.
                if (value.empty() && values[0])
                    value = values[0];
                return 0;
            },
            &out, nullptr);
        return out;
    }

    // Starts the application and its main frame; the frame or null.
    COXMDIFrameWnd* Start() {
        m_app = std::make_unique<WxTestApp>();
        // The application's InitInstance runs within this call and creates the main frame. On
        // failure m_app stays set with m_started false, which Stop relies on.
        m_started = COXWinApp::StartAppObject(*m_app, m_host) != 0;
        if (!m_started)
            return nullptr;
        m_frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(m_app->GetMainWindow()));
        // The frame exists before its start-up is complete, so events are pumped until it reports
        // itself started.
        if (m_frame)
            PumpUntil([&] { return m_frame->IsStarted(); });
        return m_frame;
    }

    // Closes the frame and ends the application.
    void Stop() {
        // Makes a second call harmless, as when a test has stopped the application and TearDown
        // follows.
        if (!m_app)
            return;
        if (HWND handle = m_app->GetMainWindow()) {
            if (auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(handle))) {
                frame->CloseFrame();
                // The frame is destroyed through the event loop, not by the time CloseFrame
                // returns. The wait therefore asks for the handle's window and does not touch the
                // frame pointer, which may already dangle.
                PumpUntil([&] { return GetHandleWindow(handle) == nullptr; });
            }
        }
        PumpPending();
        // Only a start that succeeded is undone; after a failed one the object is just deleted
        // below.
        if (m_started)
            COXWinApp::StopAppObject(*m_app);
        m_started = false;
        // The frame belongs to wx and is gone by now, so the pointer must not outlive it.
        m_frame = nullptr;
        m_app.reset();
        ResetGuiWaits();
    }

    // Needs a live m_app: call it after Start and before Stop.
    int RunTimeInt(const wchar_t* name) { return TextToInt(m_app->GetAppRunTimeParam(name).GetString()); }
    CString RunTime(const wchar_t* name) { return m_app->GetAppRunTimeParam(name); }

    // Saves the window as docs/screenshots' file when ORVO_SCREENSHOT_DIR names a folder.
    static void Screenshot(wxWindow* window, const wchar_t* name) {
        const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
        if (!folder || !*folder || !window)
            return;
        // Outstanding events and repaints are finished first, so that the picture shows the
        // window's current state.
        PumpPending();
        window->Update();
        // The name brings its own extension: folder /tmp/shots and name main.png give
        // /tmp/shots/main.png.
        CString path = CString::FromUtf8(folder) + L"/" + name;
        EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
    }

    // Declaration order matters: m_appDir is initialized from this folder's path, and members are
    // destroyed in reverse, so the folder outlasts everything that uses it.
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    CString m_appName;
    sqlite3* m_db = nullptr;
    // Handed to StartAppObject with the application; declared before m_app so that it is destroyed
    // after it.
    COXWxGuiHost m_host;
    std::unique_ptr<WxTestApp> m_app;
    COXMDIFrameWnd* m_frame = nullptr;
    bool m_started = false;
};
