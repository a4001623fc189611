// The main frame on the shipped configuration: it opens with the configuration's menu bar, tool bar
// and status bar; commands, buttons and combo selections run their act chains; closing hides;
// the exit question can keep it running; popups come from workers; act-instance windows open once
// per act instance and app cells initialise on their first activation; documents of another
// process run "ONCOPYDATAACTINSIDS"; a status pane shows its text as written.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>

#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoAppLib/wx/CopyDataSocket.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXChildFrame.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "WxAppWorld.h"

namespace {

class MainFrameTest : public WxAppWorld {
protected:
    std::string MainMenuId() { return "1"; }
    std::string MainToolBarId() { return "1"; }
};

TEST_F(MainFrameTest, OpensWithTheMenuToolBarAndStatusBarOfTheConfiguration) {
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->GetTitle().empty());

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    int topNodes = std::stoi(Value("SELECT COUNT(*) FROM SYSMENUNODE WHERE MENUID=" + MainMenuId() +
                                   " AND VISIBLE=1 AND PARENTID=0"));
    ASSERT_EQ(static_cast<int>(bar->GetMenuCount()), topNodes);
    std::string firstMenu = Value("SELECT NODENAME FROM SYSMENUNODE WHERE MENUID=" + MainMenuId() +
                                  " AND VISIBLE=1 AND PARENTID=0 ORDER BY NODEORDER");
    EXPECT_EQ(bar->GetMenuLabelText(0), wxString::FromUTF8(firstMenu));

    COXBCGPToolBar* tools = frame->GetToolBarWindow(std::stoi(MainToolBarId()));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(frame->GetDockManager().GetPane(tools).IsShown());
    int buttons = std::stoi(Value("SELECT COUNT(*) FROM SYSTOOLBARBTN WHERE TOOLBARID=" + MainToolBarId() +
                                  " AND VISIBLE=1 AND BUTTONTYPE IN (0,110,112,113,117)"));
    EXPECT_EQ(static_cast<int>(tools->GetToolCount()), buttons);

    COXStatusBar* status = frame->GetOXStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsShown());
    EXPECT_EQ(status->GetPaneCount(), 3);

    Screenshot(frame, L"main-frame-rows.png");
}

// A status pane shows "&" as written: a site name such as "R&D" read "R&&D" in the run's status.
TEST_F(MainFrameTest, AStatusPaneShowsAnAmpersandOnce) {
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    COXStatusBar* status = frame->GetOXStatusBar();
    ASSERT_NE(status, nullptr);
    const CString text = L"&&&&&&&&";
    status->SetPaneColours(0, *wxBLACK, *wxWHITE);
    status->SetPaneText(0, text);
    wxRect pane;
    ASSERT_TRUE(status->GetFieldRect(0, pane));
    wxMemoryDC measure;
    measure.SetFont(status->GetFont());
    const int written = measure.GetTextExtent(wxString(text.GetString())).GetWidth();
    ASSERT_GT(pane.GetWidth(), 3 * written) << "the pane leaves room for the text drawn twice over";
    for (int round = 0; round < 10; ++round) {  // GTK draws on its frame clock
        status->Refresh();
        status->Update();
        PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::filesystem::path shot = m_folder.path() / "status.png";
    ASSERT_TRUE(SaveWindowPng(status, shot.wstring().c_str()));
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString(shot.string()), wxBITMAP_TYPE_PNG));
    // The inked columns of the pane's inside (its frame left out).
    int first = -1, last = -1;
    const wxRect inside = pane.Deflate(4, 3);
    for (int x = inside.GetLeft(); x <= inside.GetRight() && x < image.GetWidth(); ++x)
        for (int y = inside.GetTop(); y <= inside.GetBottom() && y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0) << "nothing drawn in the pane";
    const int inked = last - first + 1;
    EXPECT_LE(inked, written + written / 4 + 2)
        << "drawn " << inked << " px, the text is " << written << " px";
    EXPECT_GE(inked, written / 2);
}

TEST_F(MainFrameTest, MenuCommandAndToolButtonRunTheirActChains) {
    // A menu of its own on the main menu, and a button on the main tool bar, each running RecordAct.
    Sql("INSERT INTO SYSMENUNODE(NODEID,MENUID,PARENTID,NODETYPE,NODENAME,ACTINSIDS,VISIBLE,NODEORDER) VALUES"
        "(9801," +
        MainMenuId() + ",0,2,'Test',NULL,1,999),(9802," + MainMenuId() + ",9801,0,'Record','9001',1,1)");
    Sql("INSERT INTO SYSTOOLBARBTN(BUTTONID,TOOLBARID,BUTTONTYPE,BUTTONTEXT,BTNACTINSIDS,VISIBLE,DISPORDER) "
        "VALUES(9803," +
        MainToolBarId() + ",110,'Record','9002',1,999)");
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);

    wxMenuBar* bar = frame->GetMenuBar();
    int menuIndex = bar->FindMenu("Test");
    ASSERT_NE(menuIndex, wxNOT_FOUND);
    int itemId = bar->GetMenu(menuIndex)->FindItem("Record");
    ASSERT_NE(itemId, wxNOT_FOUND);
    wxCommandEvent click(wxEVT_MENU, itemId);
    click.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return RunTimeInt(L"TEST_ACT_COUNT") == 1; }));
    EXPECT_NE(RunTime(L"TEST_ACT_LAST").Find(L"9001"), -1);

    COXBCGPToolBar* tools = frame->GetToolBarWindow(std::stoi(MainToolBarId()));
    ASSERT_NE(tools, nullptr);
    int buttonId = wxNOT_FOUND;
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
        wxAuiToolBarItem* item = tools->FindToolByIndex(static_cast<int>(i));
        if (item && item->GetLabel() == "Record")
            buttonId = item->GetId();
    }
    ASSERT_NE(buttonId, wxNOT_FOUND);
    wxCommandEvent press(wxEVT_TOOL, buttonId);
    press.SetEventObject(tools);
    tools->GetEventHandler()->ProcessEvent(press);
    ASSERT_TRUE(PumpUntil([&] { return RunTimeInt(L"TEST_ACT_COUNT") == 2; }));
    EXPECT_NE(RunTime(L"TEST_ACT_LAST").Find(L"9002"), -1);
}

TEST_F(MainFrameTest, ComboSelectionRunsItsSelChangeActsWithTheSelectedValue) {
    Sql("INSERT INTO "
        "SYSTOOLBARBTN(BUTTONID,TOOLBARID,BUTTONTYPE,BUTTONNAME,BUTTONTEXT,BUTTONPROP,VISIBLE,DISPORDER) "
        "VALUES(9804," +
        MainToolBarId() +
        ",113,'PICK','Pick','<ROOT><DATASOURCE>0</DATASOURCE><LISTVALUE>one,11;two,22</LISTVALUE>"
        "<CBN_SELCHANGE>9001</CBN_SELCHANGE></ROOT>',1,998)");
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    COXBCGPToolBar* tools = frame->GetToolBarWindow(std::stoi(MainToolBarId()));
    ASSERT_NE(tools, nullptr);
    wxComboBox* combo = nullptr;
    CArray<COXToolBarElement>& elements = tools->GetModel().GetElements();
    for (int i = 0; i < elements.GetSize(); ++i) {
        if (elements[i].nKind == COXToolBarElement::kCombo && elements[i].strName == L"PICK")
            combo = dynamic_cast<wxComboBox*>(tools->FindElementControl(elements[i].nCmdID));
    }
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2u);
    combo->SetSelection(1);
    wxCommandEvent selected(wxEVT_COMBOBOX, combo->GetId());
    selected.SetEventObject(combo);
    selected.SetInt(1);
    combo->GetEventHandler()->ProcessEvent(selected);
    ASSERT_TRUE(PumpUntil([&] { return RunTimeInt(L"TEST_ACT_COUNT") == 1; }));
    EXPECT_NE(RunTime(L"TEST_ACT_LAST").Find(L"22"), -1) << RunTime(L"TEST_ACT_LAST").ToUtf8().GetString();
}

// Closing hid the window also on a desktop without a system tray (as the tests' display): the
// program ran on unseen, and a new start was refused while it ran. Without a tray icon closing
// exits as 文件 → 退出 does; a hidden window is shown by ShowMainFrame.
TEST_F(MainFrameTest, ClosingWithoutATrayIconExitsAndShowMainFrameShows) {
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->HasTrayIcon()) << "the tests' display has no system tray";
    frame->Hide();
    frame->GetHandler()->ShowMainFrame(L"");
    PumpPending();
    EXPECT_TRUE(frame->IsShown());
    HWND handle = frame->GetWindowHandle();
    frame->Close();  // as the window manager's close button
    EXPECT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; })) << "closing exits";
}

TEST_F(MainFrameTest, ExitQuestionAnsweredNoKeepsTheApplicationRunning) {
    SysParam("NEEDEXITTIP", "1");
    SysParam("EXITTIPMSG", "Quit?");
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    HWND handle = frame->GetWindowHandle();
    {
        AnswerDialogs no(wxID_NO);
        EXPECT_EQ(frame->GetHandler()->QuitMainApp(L""), CString());
        EXPECT_GE(no.asked, 1);
    }
    PumpPending();
    EXPECT_EQ(GetHandleWindow(handle), frame);
}

TEST_F(MainFrameTest, PopupFromAWorkerOpensOneWindowThatClosesItself) {
    SysParam("AUTOCLOSESECOND", "2");
    SysParam("USENOTIFYBAR", "1");  // without a notify-bar image popups are used all the same
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    std::thread worker([&] { m_app->ShowPopupMesage(L"采集完成: 12 records\\nnext line"); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return frame->GetLastPopup() != nullptr; }));
    auto* popup = dynamic_cast<COXPopupWindow*>(frame->GetLastPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetTitle(), "Message");
    EXPECT_EQ(popup->GetMessageText(), wxString(L"采集完成: 12 records\nnext line"));
    ASSERT_TRUE(popup->GetCloseTimer().IsRunning());
    EXPECT_EQ(popup->GetCloseTimer().GetInterval(), 2000);
    int popups = 0;
    for (wxWindow* window : wxTopLevelWindows)
        popups += dynamic_cast<COXPopupWindow*>(window) ? 1 : 0;
    EXPECT_EQ(popups, 1);
    Screenshot(popup, L"popup-message.png");
    // The auto-close timer's expiry, without waiting for it.
    popup->GetCloseTimer().Notify();
    ASSERT_TRUE(PumpUntil([&] { return frame->GetLastPopup() == nullptr; }));
}

// Counts the errors wx would show in a message box.
class CountingLog : public wxLog {
public:
    int errors = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error)
            ++errors;
    }
};

TEST_F(MainFrameTest, TheNotifyBarTakesItsImageOnlyWhenItReads) {
    struct Case {
        const char* name;
        const char* param;
        bool notifyBar;
    };
    const Case cases[] = {
        {"a picture in the folder", "bar.png", true},
        {"a file that is no picture", "broken.png", false},
        {"a missing file", "missing.png", false},
        {"a path out of the folder", "../bar.png", false},
    };
    wxImage picture(40, 20);
    ASSERT_TRUE(picture.SaveFile(wxString((m_folder.path() / "bar.png").string()), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(
        picture.SaveFile(wxString((m_folder.path().parent_path() / "bar.png").string()), wxBITMAP_TYPE_PNG));
    std::FILE* broken = std::fopen((m_folder.path() / "broken.png").c_str(), "wb");
    ASSERT_NE(broken, nullptr);
    std::fputs("not a picture", broken);
    std::fclose(broken);
    SysParam("USENOTIFYBAR", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysParam("NOTIFYBARBKGNDIMAGE", c.param);
        auto* log = new CountingLog;
        wxLog* before = wxLog::SetActiveTarget(log);
        COXMDIFrameWnd* frame = Start();
        ASSERT_NE(frame, nullptr);
        m_app->ShowPopupMesage(L"采集完成");
        ASSERT_TRUE(PumpUntil([&] { return frame->GetLastPopup() != nullptr; }));
        EXPECT_EQ(dynamic_cast<COXNotifyBar*>(frame->GetLastPopup()) != nullptr, c.notifyBar);
        EXPECT_EQ(log->errors, 0) << "no message box at the start";
        frame->GetLastPopup()->Close();
        Stop();
        delete wxLog::SetActiveTarget(before);
    }
    std::filesystem::remove(m_folder.path().parent_path() / "bar.png");
}

TEST_F(MainFrameTest, CreateFrameDirectTwiceGivesOneTab) {
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    int before = frame->GetTabCount();
    ISysActInst* inst = GetClientObject()->GetSysActInst(kRecordInst);
    ASSERT_NE(inst, nullptr);
    CString context = m_app->BuildCurrentContext(nullptr, inst, nullptr, L"CTX_TEST");
    using ClassGetter = CRuntimeClass* (*)();
    // The test act library is loaded by start-up; its cell class comes from there.
    std::string library = (m_folder.path() / "WxTestActLib.so").string();
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen(library.c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr);
    auto getter = reinterpret_cast<ClassGetter>(dlsym(handle, "TestCellWndClass"));
    ASSERT_NE(getter, nullptr);
    CFrameWnd* first = m_app->CreateFrameDirect(nullptr, 0, getter(), context);
    ASSERT_NE(first, nullptr);
    CFrameWnd* second = m_app->CreateFrameDirect(nullptr, 0, getter(), context);
    EXPECT_EQ(second, first) << "the hosted act-instance window both times";
    EXPECT_EQ(frame->GetTabCount(), before + 1);
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9001"), 1);
}

TEST_F(MainFrameTest, OnlyTheFirstCellInitialisesAtStartAndOthersOnTheirFirstActivation) {
    Sql("DELETE FROM SysAppCell");
    Sql("INSERT INTO SYSACTINST(ACTINSID,SYSACTID,INSTNAME,POWERID,PARAMSTR,EXECMODE) VALUES"
        "(9011,9902,'cell one',0,'',0),(9012,9902,'cell two',0,'',0),(9013,9902,'cell three',0,'',0)");
    Sql("INSERT INTO SysAppCell(AppCellID,CellName,ActInsID,ToolBarActInsIDs,LOADFLAG,CELLORDER) VALUES"
        "(1,'one',9011,'',1,1),(2,'two',9012,'',1,2),(3,'three',9013,'',1,3)");
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetTabCount(), 3);
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9011"), 1);
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9012"), 0);
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9013"), 0);
    for (int round = 0; round < 2; ++round) {
        frame->ActivateTab(2);
        PumpPending();
        frame->ActivateTab(0);
        PumpPending();
    }
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9013"), 1) << "the third on its first activation, never twice";
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9012"), 0);
    EXPECT_EQ(RunTimeInt(L"TEST_INIT_9011"), 1);
}

TEST_F(MainFrameTest, DocumentOfTheSameUserRunsItsActsAndAnOversizedOneNothing) {
    ScratchFolder runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().string().c_str(), 1);
    SysParam("ONCOPYDATAACTINSIDS", "9001");
    COXMDIFrameWnd* frame = Start();
    ASSERT_NE(frame, nullptr);
    CString error;
    CString path = COXCopyDataSocket::SocketPath(m_app->GetAppFileName(), m_app->GetAppFilePath(), &error);
    ASSERT_FALSE(path.IsEmpty());
    auto send = [&](std::string bytes) {
        return std::async(std::launch::async, [path, bytes] {
            CString reason;
            return COXCopyDataSocket::SendDocument(
                path, CStringA(bytes.data(), static_cast<int>(bytes.size())), &reason);
        });
    };
    auto sent = send("<ROOT><PAM_DOCUMENT>from another process</PAM_DOCUMENT></ROOT>");
    ASSERT_TRUE(PumpUntil([&] { return RunTimeInt(L"TEST_ACT_COUNT") == 1; }));
    EXPECT_EQ(sent.get(), 1);
    EXPECT_NE(RunTime(L"TEST_ACT_LAST").Find(L"from another process"), -1);

    auto oversized = send(std::string(COXCopyDataSocket::kMaxDocument + 1, 'x'));
    ASSERT_EQ(oversized.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(oversized.get(), 0);
    PumpPending();
    EXPECT_EQ(RunTimeInt(L"TEST_ACT_COUNT"), 1);
    Stop();
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
