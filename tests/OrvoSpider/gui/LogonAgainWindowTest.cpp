// 注销 and the logon that follows, on the program's application with the shipped configuration: the
// log-off starts the program again, which asks who logs on and builds its windows for that user;
// what a user without a right is let to reach.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OrvoAppLib/wx/OXStatusBar.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoSpider/ProgramExit.h"
#include "OvComClient/services/IPowerClient.h"
#include "common/ChildTest.h"

namespace {

using namespace appworld;

constexpr char kAdminPassword[] = "admin walker 8";
constexpr char kClerkPassword[] = "clerk walker 8";

// Answers the logon dialog with the name and password given (no name: cancels it), and every
// message box with Yes.
class LogonAnswers : public wxModalDialogHook {
public:
    LogonAnswers(const char* name, const char* password) : m_name(name), m_password(password) { Register(); }
    ~LogonAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<COXLogonDialog*>(dialog)) {
            ++logons;
            if (!m_name)
                return wxID_CANCEL;
            auto* name = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXLogonDialog::kNameField));
            auto* password = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXLogonDialog::kPasswordField));
            if (!name || !password)
                return wxID_CANCEL;
            name->SetValue(wxString::FromUTF8(m_name));
            password->SetValue(wxString::FromUTF8(m_password));
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
            texts.push_back(std::string(box->GetMessage().utf8_str()));
            return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    int logons = 0;
    std::vector<std::string> texts;

private:
    const char* m_name;
    const char* m_password;
};

class LogonAgainWindowTest : public AppWindowWorld {
protected:
    static std::string FileText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The rows of a second user, the clerk 采集员甲 with the role 采集员.
    static std::string TwoUsers() {
        const std::string clerkHash =
            DataEncrypt::COXDataEncrypt::EncryptStringByMd5(CString::FromUtf8(kClerkPassword).GetString())
                .ToUtf8()
                .GetString();
        return "INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG, IPRESTRICT, "
               "USERLOGONIP, LOCKBYTIME, STVALIDDATE, ENDVALIDDATE, ONLINEFLAG, ACTIVETIME, PEERID, APPID) "
               "VALUES(100000, 1, 'clerk', '" +
               clerkHash +
               "', '采集员甲', 1, 0, '', 0, '', '', 0, '', 0, 0);"
               "INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID, PEERID, APPID) VALUES(100000, 100000, "
               "2, 0, 0)";
    }
    // The text the status bar's user pane shows once it shows one.
    static std::string UserPaneText(COXMDIFrameWnd* main) {
        COXStatusBar* status = main->GetOXStatusBar();
        const int pane = main->GetPanePosition(3);
        std::string text;
        PumpUntil([&] {
            const COXStatusBar::Pane* shown = status ? status->GetPane(pane) : nullptr;
            text = shown ? std::string(shown->text.ToUtf8().GetString()) : std::string();
            return !text.empty() && text != "用户";
        });
        return text;
    }
};

// The start the log-off test runs in a child process on the folder ORVO_LOGOFF_FOLDER: the first
// start logs on as admin, notes the user pane, the users' right and its pid in "logon-marks", logs
// off through 文件 → 注销 and restarts as the program's main does; the start after it logs on as
// the clerk and notes the same, or, with ORVO_LOGOFF_CANCEL set, cancels the logon and notes the
// exit code and the text the program's main makes of that start.
TEST_F(LogonAgainWindowTest, DISABLED_LogOffChild) {
    const char* folder = std::getenv("ORVO_LOGOFF_FOLDER");
    if (!folder)
        GTEST_SKIP() << "run by TheLogOffStartsAgainForTheNextUserWithThatUsersRights";
    setenv("ORVO_APP_DIR", folder, 1);
    const bool first = FileText(fs::path(folder) / "logon-marks").empty();
    const bool cancel = !first && std::getenv("ORVO_LOGOFF_CANCEL");
    LogonAnswers answers(first    ? "admin"
                         : cancel ? nullptr
                                  : "clerk",
                         first ? kAdminPassword : kClerkPassword);
    COXMDIFrameWnd* main = Start();
    if (cancel) {
        EXPECT_EQ(main, nullptr);
        // What main makes of the window loop that a failed start ends.
        char* said = nullptr;
        size_t size = 0;
        std::FILE* err = open_memstream(&said, &size);
        ASSERT_NE(err, nullptr);
        const int code = ProgramExitCode(-1, err);
        std::fclose(err);
        std::ofstream(fs::path(folder) / "logon-marks", std::ios::app)
            << "cancelled logons:" << answers.logons << " exit:" << code
            << " said:" << std::string(said, size) << "\n";
        std::free(said);
        return;
    }
    ASSERT_NE(main, nullptr) << LogTail();
    IPowerClient* power = GetPowerClient();
    ASSERT_NE(power, nullptr);
    std::ofstream(fs::path(folder) / "logon-marks", std::ios::app)
        << UserPaneText(main) << " users:" << power->CheckPower(8, nullptr) << " logons:" << answers.logons
        << " " << getpid() << "\n";
    if (!first)
        return;
    const int item =
        main->GetMenuBar()->FindMenuItem(wxString::FromUTF8("文件(&F)"), wxString::FromUTF8("注销(&O)"));
    ASSERT_NE(item, wxNOT_FOUND);
    HWND handle = m_app->GetMainWindow();
    wxCommandEvent click(wxEVT_MENU, item);
    click.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; })) << "the main window closes";
    ASSERT_EQ(answers.texts.size(), 1u) << "the log-off asks once";
    // Still logged on: the exit logs out, after the workers that read the user have ended.
    EXPECT_NE(power->GetLogonUserID(), -1);
    ASSERT_TRUE(COXAppBase::IsLogonAgainRequested());
    RestartAsTheProgramDoes();
}

// 注销 logged out and left the window as the old user had it: its menus, bars, tree and the user
// pane's name, with nothing to log on again. It now starts the program again, which asks who logs
// on and shows that user with that user's rights.
TEST_F(LogonAgainWindowTest, TheLogOffStartsAgainForTheNextUserWithThatUsersRights) {
    SeedConfig(kAdminPassword, TwoUsers());
    ASSERT_FALSE(HasFatalFailure());
    const std::string folder = m_folder.path().string();
    const pid_t child = orvo_test::StartChildTest("LogonAgainWindowTest.DISABLED_LogOffChild",
                                                  {"ORVO_LOGOFF_FOLDER=" + folder});
    ASSERT_GT(child, 0);
    // Bounded only against a hang: two starts of the program.
    const int status =
        orvo_test::WaitChildTest(child, std::chrono::steady_clock::now() + std::chrono::minutes(3));
    const std::string marks = FileText(m_folder.path() / "logon-marks");
    EXPECT_EQ(status, 0) << marks << LogTail();
    const std::string pid = std::to_string(child);
    EXPECT_EQ(marks, "系统管理员 users:1 logons:1 " + pid + "\n采集员甲 users:0 logons:1 " + pid + "\n")
        << LogTail();
}

// Cancelling the logon that follows 注销 ended the program with "start-up failed" on stderr and
// exit status 255: a cancel is no failure, and the program now ends quietly with 0.
TEST_F(LogonAgainWindowTest, CancellingTheLogonAfterTheLogOffEndsQuietly) {
    SeedConfig(kAdminPassword, TwoUsers());
    ASSERT_FALSE(HasFatalFailure());
    const pid_t child =
        orvo_test::StartChildTest("LogonAgainWindowTest.DISABLED_LogOffChild",
                                  {"ORVO_LOGOFF_FOLDER=" + m_folder.path().string(), "ORVO_LOGOFF_CANCEL=1"});
    ASSERT_GT(child, 0);
    // Bounded only against a hang: two starts of the program.
    const int status =
        orvo_test::WaitChildTest(child, std::chrono::steady_clock::now() + std::chrono::minutes(3));
    const std::string marks = FileText(m_folder.path() / "logon-marks");
    EXPECT_EQ(status, 0) << marks << LogTail();
    EXPECT_EQ(marks,
              "系统管理员 users:1 logons:1 " + std::to_string(child) + "\ncancelled logons:1 exit:0 said:\n")
        << LogTail();
}

// The start the kill test runs in a child process on the folder ORVO_DESK_FOLDER: logs on as the
// clerk, writes "desk-held" and works on until it is killed.
TEST_F(LogonAgainWindowTest, DISABLED_KilledDeskChild) {
    const char* folder = std::getenv("ORVO_DESK_FOLDER");
    if (!folder)
        GTEST_SKIP() << "run by AKilledProgramsUserIsOffLineAtItsNextStart";
    setenv("ORVO_APP_DIR", folder, 1);
    LogonAnswers answers("clerk", kClerkPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    std::ofstream(fs::path(folder) / "desk-held") << getpid();
    // Bounded only against a parent that never kills it.
    PumpUntil([] { return false; }, std::chrono::seconds(180));
}

// A program killed (kill -9) left its user 在线 in the user grid for good: nothing but its logout
// cleared the mark. The next start on its folder ends the desk it left, and the user goes off line.
TEST_F(LogonAgainWindowTest, AKilledProgramsUserIsOffLineAtItsNextStart) {
    SeedConfig(kAdminPassword, TwoUsers());
    ASSERT_FALSE(HasFatalFailure());
    const pid_t child = orvo_test::StartChildTest("LogonAgainWindowTest.DISABLED_KilledDeskChild",
                                                  {"ORVO_DESK_FOLDER=" + m_folder.path().string()});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(orvo_test::KillChildTestWhenFileAppears(child, m_folder.path() / "desk-held")) << LogTail();
    const std::string clerk = "SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='clerk'";
    const std::string admin = "SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='admin'";
    ASSERT_EQ(Scalar(AppDbPath(), clerk), "1") << "the killed program's user was on line";

    LogonAnswers answers("admin", kAdminPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(), clerk), "0") << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(), admin), "1");
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT COUNT(*) FROM SYSUSERDESK"), "1");
}

// 运行脚本文件 did nothing for anybody: it named a script path it never had, where the user is to
// choose the file. It asks for the file now, of an administrator, who holds 结构修改; a script that
// fails is said in one box, where the act's own box and the menu's said it twice.
TEST_F(LogonAgainWindowTest, AnAdministratorIsAskedForTheScriptFileAndToldOnceOfItsFailure) {
    SeedConfig(kAdminPassword, TwoUsers());
    ASSERT_FALSE(HasFatalFailure());
    COXMDIFrameWnd* main = nullptr;
    {
        LogonAnswers answers("admin", kAdminPassword);
        main = Start();
    }
    ASSERT_NE(main, nullptr) << LogTail();
    {
        OpenedLog log(m_host);
        log.Begin();
        RunMenu(main, "工具(&T)", "运行脚本文件(&S)...");
        EXPECT_EQ(log.Opened(), "open | ");
    }
    const fs::path script = m_folder.path() / "broken.txt";
    std::ofstream(script) << "function main(\n  this is not lua\n";
    // A script that fails, and a file chosen that cannot be read (it said nothing).
    const struct {
        fs::path file;
        const char* said;
    } cases[] = {{script, "expected near 'is'"}, {m_folder.path() / "gone.txt", "未找到指定的脚本文件"}};
    for (const auto& [file, said] : cases) {
        SCOPED_TRACE(file.string());
        m_host.openAnswer = CString::FromUtf8(file.string().c_str());
        BoxAnswers boxes;
        RunMenu(main, "工具(&T)", "运行脚本文件(&S)...");
        PumpSettled();
        ASSERT_EQ(boxes.texts.size(), 1u) << LogTail();
        EXPECT_NE(boxes.texts[0].find(said), std::string::npos) << boxes.texts[0];
    }
}

// 运行脚本文件 ran a script file (SQL on either database, any act) for a user without any right: the
// clerk saw it in 工具 and was asked for the file. Its menu item is now not shown to the clerk, and
// the act run as a command or a script runs it says the right is missing and asks for no file.
TEST_F(LogonAgainWindowTest, AClerkCannotRunAScriptFile) {
    SeedConfig(kAdminPassword, TwoUsers());
    ASSERT_FALSE(HasFatalFailure());
    COXMDIFrameWnd* main = nullptr;
    {
        LogonAnswers answers("clerk", kClerkPassword);
        main = Start();
    }
    ASSERT_NE(main, nullptr) << LogTail();
    EXPECT_EQ(main->GetMenuBar()->FindMenuItem(wxString::FromUTF8("工具(&T)"),
                                               wxString::FromUTF8("运行脚本文件(&S)...")),
              wxNOT_FOUND);
    OpenedLog log(m_host);
    log.Begin();
    RunActInst(118);
    EXPECT_EQ(log.Opened(), "box:您没有权限使用 [运行脚本文件] 功能 | ");
}

// 浏览记录 withdrawn at another desk while the clerk's record page was open: the page's timed
// refresh (a client of the communication server reads it again every 30 s, act instance 3063 under
// 浏览记录) said "您没有权限使用 [刷新记录列表] 功能" in a box at each tick. The timer's refresh is
// refused without a box and reads no more; the clerk's own F5 is told.
TEST_F(LogonAgainWindowTest, ARightWithdrawnUnderAnOpenPageStopsItsTimedRefreshWithoutABox) {
    // The refresh timer runs in process too, so its tick is the program's own.
    SeedConfig(kAdminPassword, TwoUsers() + ";" + kTreeInPlace +
                                   ";UPDATE SYSTIMERDEALER SET ENABLECONTROL=0 WHERE DEALERID=9300");
    ASSERT_FALSE(HasFatalFailure());
    COXMDIFrameWnd* main = nullptr;
    {
        LogonAnswers answers("clerk", kClerkPassword);
        main = Start();
    }
    ASSERT_NE(main, nullptr) << LogTail();
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumberRows(), 3);
    auto store = [&](int id) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db, "INSERT INTO NEWS(RECID, NEWSTITLE, SHEETID, ATTFILECOUNT) VALUES(" + std::to_string(id) +
                     ", 'Stored meanwhile', 3001, 0)");
        sqlite3_close(db);
    };
    auto tick = [&] { main->GetHandler()->OnTimer(9300); };
    auto pressF5 = [&] {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_F5;
        key.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(key);
    };
    BoxAnswers boxes;
    // With the right the tick reads the page again.
    store(40);
    tick();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; })) << LogTail();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db, "DELETE FROM SYSROLE2POWER WHERE ROLEID=2 AND POWERID=2");
    sqlite3_close(db);
    store(41);
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> boxes;
    } steps[] = {
        {"the timer's ticks",
         [&] {
             tick();
             tick();
         },
         {}},
        {"the clerk's F5", pressF5, {"您没有权限使用 [刷新记录列表] 功能"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        boxes.texts.clear();
        step.act();
        PumpSettled();
        EXPECT_EQ(boxes.texts, step.boxes) << LogTail();
        EXPECT_EQ(grid->GetNumberRows(), 4) << "the page is not read again";
    }
}

// 备份数据库 needed no right: a clerk could copy the whole application database (every sheet, the
// users and their password digests) into a file of their choice. It takes 系统参数, as the database
// items beside it do: the clerk does not see it and is told the right is missing; an administrator
// is asked where to save the copy.
struct BackupRightCase {
    const char* name;
    const char* logon;
    const char* password;
    bool shown;          // the menu item is there
    const char* opened;  // what running the act opens
};

class DatabaseBackupRightTest : public LogonAgainWindowTest,
                                public ::testing::WithParamInterface<BackupRightCase> {};

TEST_P(DatabaseBackupRightTest, OnlyAnAdministratorBacksUpTheDatabase) {
    const BackupRightCase& c = GetParam();
    SeedConfig(kAdminPassword, TwoUsers());
    ASSERT_FALSE(HasFatalFailure());
    COXMDIFrameWnd* main = nullptr;
    {
        LogonAnswers answers(c.logon, c.password);
        main = Start();
    }
    ASSERT_NE(main, nullptr) << LogTail();
    EXPECT_EQ(main->GetMenuBar()->FindMenuItem(wxString::FromUTF8("工具(&T)"),
                                               wxString::FromUTF8("备份数据库(&B)...")) != wxNOT_FOUND,
              c.shown);
    OpenedLog log(m_host);
    log.Begin();
    RunActInst(159);
    EXPECT_EQ(log.Opened(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Users, DatabaseBackupRightTest,
                         ::testing::Values(BackupRightCase{"admin", "admin", kAdminPassword, true, "save | "},
                                           BackupRightCase{"clerk", "clerk", kClerkPassword, false,
                                                           "box:您没有权限使用 [备份数据库] 功能 | "}),
                         [](const ::testing::TestParamInfo<BackupRightCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
