// 工具 → 数据库连接 as a user meets it on a fresh program: the application database moved onto the
// MariaDB test server through the connection dialog, and the next start on that server.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

#include "AppWindowWorld.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppGuiMod/cards/DBConnectDialog.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"

namespace {

using namespace appworld;
using CommonTools::CDBConnectDialog;

class DatabaseConnectionWindowTest : public AppWindowWorld {
protected:
    void TearDown() override {
        AppWindowWorld::TearDown();
        if (!m_database.empty())
            m_admin.Run("DROP DATABASE IF EXISTS " + m_database);
    }

    static void RunMenu(COXMDIFrameWnd* main, const char* menu, const char* item) {
        wxMenuBar* bar = main->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const int id = bar->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item));
        ASSERT_NE(id, wxNOT_FOUND) << menu << " → " << item;
        wxCommandEvent click(wxEVT_MENU, id);
        click.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(click);
    }

    static void SetText(wxWindow* dialog, int id, const std::string& text) {
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->SetValue(wxString::FromUTF8(text));
    }

    // The application's main window closed as 退出 closes it, and the application stopped.
    void Quit() {
        HWND handle = m_app->GetMainWindow();
        auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(handle));
        ASSERT_NE(frame, nullptr);
        frame->CloseFrame();
        ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }));
        m_started = false;
        EXPECT_EQ(COXWinApp::StopAppObject(*m_app), 0);
        m_app.reset();
        ResetServiceCaches();
    }

    std::string Param(const wchar_t* name) { return m_app->GetAppRunTimeParam(name).ToUtf8().GetString(); }

    TestServer m_server;
    MariaDB m_admin;
    std::string m_database;
};

// The menu's 数据库连接 only offered a file chooser for a SQLite file, so no user could put the
// application database on a server; and the settings it wrote lived in memory only, so the next
// start went back to the SQLite file.
TEST_F(DatabaseConnectionWindowTest, TheConnectMenuPutsTheDatabaseOnAServerAndTheNextStartStaysThere) {
    std::string reason;
    const int found = TestServer::Find(m_server, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    const std::string home = MariaDB::Narrow(m_server.database);
    ASSERT_TRUE(m_admin.Connect(m_server, home));
    m_database = home + "_" + std::to_string(getpid()) + "_conn";
    ASSERT_TRUE(m_admin.Run("DROP DATABASE IF EXISTS " + m_database));
    ASSERT_TRUE(m_admin.Run("CREATE DATABASE " + m_database + " CHARACTER SET utf8mb4"));

    SeedConfig("connect-pass-1");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    EXPECT_EQ(Param(L"APPDATABASETYPE"), "4") << "a fresh program keeps its data in the SQLite file";

    // A file question is answered cancelled (GTK's chooser is no wx window) and noted.
    m_host.refuseFiles = true;
    bool filled = false;
    DriveDialog drive([](wxDialog* dialog) { return dynamic_cast<CDBConnectDialog*>(dialog) != nullptr; },
                      [&](wxDialog* shown) {
                          auto* dialog = dynamic_cast<CDBConnectDialog*>(shown);
                          auto* engine =
                              dynamic_cast<wxChoice*>(dialog->FindWindow(CommonTools::IDC_DBC_ENGINE));
                          ASSERT_NE(engine, nullptr);
                          engine->SetSelection(dialog->Model().FindEngine(3));
                          wxCommandEvent change(wxEVT_CHOICE, CommonTools::IDC_DBC_ENGINE);
                          change.SetEventObject(engine);
                          change.SetInt(engine->GetSelection());
                          engine->GetEventHandler()->ProcessEvent(change);
                          SetText(dialog, CommonTools::IDC_DBC_HOST, MariaDB::Narrow(m_server.host));
                          SetText(dialog, CommonTools::IDC_DBC_PORT, std::to_string(m_server.port));
                          SetText(dialog, CommonTools::IDC_DBC_NAME, m_database);
                          SetText(dialog, CommonTools::IDC_DBC_USER, MariaDB::Narrow(m_server.user));
                          SetText(dialog, CommonTools::IDC_DBC_PASSWORD, MariaDB::Narrow(m_server.password));
                          Click(FindButton(dialog, wxString::FromUTF8("确定")));
                          filled = true;
                      });
    BoxAnswers boxes;
    RunMenu(main, "工具(&T)", "数据库连接(&C)...");
    PumpUntil([&] { return drive.done || !m_host.asked.empty(); });
    m_host.refuseFiles = false;
    ASSERT_TRUE(filled) << "the connection dialog did not show; asked: "
                        << (m_host.asked.empty() ? std::string() : m_host.asked[0].ToUtf8().GetString());
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
    EXPECT_EQ(Param(L"APPDATABASETYPE"), "3") << LogTail();
    EXPECT_EQ(m_admin.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                             m_database + "' AND TABLE_NAME='SYSSPIDERSITE'"),
              "1")
        << "the server's database got the application's tables";
    Quit();

    // The settings are kept for the next start, the password not as the user typed it.
    const std::string ini = FileText(m_folder.path() / (ProgramName() + ".ini"));
    EXPECT_NE(ini.find("DatabaseType=3"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DatabaseName=" + m_database), std::string::npos) << ini;
    EXPECT_EQ(ini.find(MariaDB::Narrow(m_server.password)), std::string::npos)
        << "the password is not kept plain";

    main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    EXPECT_EQ(Param(L"APPDATABASETYPE"), "3") << LogTail();
    EXPECT_EQ(Param(L"DatabaseName"), m_database);
    EXPECT_EQ(Param(L"DBUserPswd"), MariaDB::Narrow(m_server.password));
}

}  // namespace
