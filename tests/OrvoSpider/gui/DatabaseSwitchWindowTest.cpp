// 工具 → 数据库连接 on a running program: the application database moved onto a second SQLite file,
// the MariaDB test server and back again, by a user whose role holds some rights and not others,
// and a switch that cannot connect.
#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "AppWindowWorld.h"
#include "MarkerSiteRule.h"
#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppGuiMod/cards/DBConnectDialog.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/ISQLServer.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"

namespace {

using namespace appworld;
using CommonTools::CDBConnectDialog;

constexpr char kAdminPassword[] = "switch admin 8";
constexpr char kKeeperPassword[] = "switch keeper 8";
// Nothing listens there (one of the ports of this test's range).
constexpr int kClosedPort = 19851;

// Answers the logon dialog with the name and password without showing it.
class LogonAs : public wxModalDialogHook {
public:
    LogonAs(const char* name, const char* password) : m_name(name), m_password(password) { Register(); }
    ~LogonAs() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<COXLogonDialog*>(dialog))
            return wxID_NONE;
        ++asked;
        auto* name = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXLogonDialog::kNameField));
        auto* password = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXLogonDialog::kPasswordField));
        if (!name || !password)
            return wxID_CANCEL;
        name->SetValue(wxString::FromUTF8(m_name));
        password->SetValue(wxString::FromUTF8(m_password));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    int asked = 0;

private:
    const char* m_name;
    const char* m_password;
};

// A menu item whose act needs a right, and whether the keeper holds that right.
struct RightRow {
    const char* menu;
    const char* item;
    bool allowed;
};
constexpr RightRow kKeeperRights[] = {
    {"文件(&F)", "新建站点(&N)...", true},           // site maintenance
    {"工具(&T)", "测试数据库连接(&E)...", true},     // parameters
    {"采集(&G)", "搜索引擎采集(&E)...", false},      // gathering
    {"工具(&T)", "运行采集脚本文件(&P)...", false},  // structure changes
};
constexpr char kRefusal[] = "您没有权限使用";

// A news list of three articles; the third waits while the gate is shut (or 60 s pass, against
// hangs).
class HeldArticleSite {
public:
    HeldArticleSite() {
        m_server.Pages("list", [](const std::string&) {
            std::string html = "<html><head><meta charset=\"utf-8\"><title>List</title></head><body><ul>";
            for (const char* n : {"1", "2", "3"})
                html += std::string("<li><a href=\"/article/") + n + "\">Article " + n + "</a></li>";
            return html + "</ul></body></html>";
        });
        m_server.Handle("article", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string n = CrawlTestServer::PathOf(request).substr(9);
            if (n == "3")
                m_gate.Wait();
            response.set_content(
                "<html><head><meta charset=\"utf-8\"><title>a</title></head><body><h1>Article " + n +
                    "</h1><div class=\"body\">Body of article " + n + ".</div></body></html>",
                "text/html; charset=utf-8");
        });
    }
    ~HeldArticleSite() { Release(); }
    CString Url(const char* path) const { return m_server.WUrl(path); }
    void Release() { m_gate.Set(true); }

private:
    RequestGate m_gate{false};
    CrawlTestServer m_server;
};

struct RuleRelease {
    void operator()(IOXSpiderSite* rule) const { rule->Release(); }
};

class DatabaseSwitchWindowTest : public AppWindowWorld {
protected:
    void TearDown() override {
        AppWindowWorld::TearDown();
        if (!m_database.empty())
            m_admin.Run("DROP DATABASE IF EXISTS " + m_database);
    }

    static std::string Md5(const char* password) {
        return DataEncrypt::COXDataEncrypt::EncryptStringByMd5(CString::FromUtf8(password).GetString())
            .ToUtf8()
            .GetString();
    }

    // "admin" and a second user "keeper" whose role may keep sites and the database settings and
    // nothing else; two users, so the program asks who logs on.
    void SeedKeeper() {
        SeedConfig(
            kAdminPassword,
            "INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG, IPRESTRICT, "
            "USERLOGONIP, LOCKBYTIME, STVALIDDATE, ENDVALIDDATE, ONLINEFLAG, ACTIVETIME, PEERID, APPID) "
            "VALUES(100001, 1, 'keeper', '" +
                Md5(kKeeperPassword) +
                "', '库管员', 1, 0, '', 0, '', '', 0, '', 0, 0);"
                "INSERT INTO SYSROLE(ROLEID, PARENTID, ROLECODE, ROLENAME, PEERID, APPID) "
                "VALUES(100001, 0, 'ROLE_KEEPER', '库管员', 0, 0);"
                "INSERT INTO SYSROLE2POWER(RECORDID, ROLEID, POWERID, AVAILABLE, EXPRESSTYPE, "
                "ENABLEEXPRESS, PEERID, APPID) VALUES(100001, 100001, 4, 1, 0, '', 0, 0), "
                "(100002, 100001, 9, 1, 0, '', 0, 0);"
                "INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID, PEERID, APPID) "
                "VALUES(100001, 100001, 100001, 0, 0);");
    }

    static void SetText(wxWindow* dialog, int id, const std::string& text) {
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->SetValue(wxString::FromUTF8(text));
    }

    static void ChooseEngine(CDBConnectDialog* dialog, int kind) {
        auto* engine = dynamic_cast<wxChoice*>(dialog->FindWindow(CommonTools::IDC_DBC_ENGINE));
        ASSERT_NE(engine, nullptr);
        engine->SetSelection(dialog->Model().FindEngine(kind));
        wxCommandEvent change(wxEVT_CHOICE, CommonTools::IDC_DBC_ENGINE);
        change.SetEventObject(engine);
        change.SetInt(engine->GetSelection());
        engine->GetEventHandler()->ProcessEvent(change);
    }

    // 工具 → 数据库连接 (or another item of 工具 that opens the connection dialog), the dialog filled
    // by fill and closed with 确定; the texts of the message boxes that followed.
    std::vector<std::string> Switch(COXMDIFrameWnd* main, const std::function<void(CDBConnectDialog*)>& fill,
                                    const char* item = "数据库连接(&C)...") {
        bool filled = false;
        DriveDialog drive([](wxDialog* dialog) { return dynamic_cast<CDBConnectDialog*>(dialog) != nullptr; },
                          [&](wxDialog* shown) {
                              auto* dialog = dynamic_cast<CDBConnectDialog*>(shown);
                              fill(dialog);
                              Click(FindButton(dialog, wxString::FromUTF8("确定")));
                              filled = true;
                          });
        BoxAnswers boxes;
        m_host.refuseFiles = true;
        RunMenu(main, "工具(&T)", item);
        PumpUntil([&] { return drive.done || !m_host.asked.empty(); });
        PumpSettled();
        m_host.refuseFiles = false;
        EXPECT_TRUE(filled) << "the connection dialog did not show";
        return boxes.texts;
    }

    std::vector<std::string> SwitchToFile(COXMDIFrameWnd* main, const fs::path& file) {
        return Switch(main, [&](CDBConnectDialog* dialog) {
            ChooseEngine(dialog, 4);
            SetText(dialog, CommonTools::IDC_DBC_FILEPATH, file.string());
        });
    }

    std::vector<std::string> SwitchToServer(COXMDIFrameWnd* main, const std::string& host, int port,
                                            const std::string& database, const std::string& user,
                                            const std::string& password,
                                            const char* item = "数据库连接(&C)...") {
        return Switch(
            main,
            [&](CDBConnectDialog* dialog) {
                ChooseEngine(dialog, 3);
                SetText(dialog, CommonTools::IDC_DBC_HOST, host);
                SetText(dialog, CommonTools::IDC_DBC_PORT, std::to_string(port));
                SetText(dialog, CommonTools::IDC_DBC_NAME, database);
                SetText(dialog, CommonTools::IDC_DBC_USER, user);
                SetText(dialog, CommonTools::IDC_DBC_PASSWORD, password);
            },
            item);
    }

    // Each row's menu item run as a click runs it: refused exactly where the keeper lacks the right.
    void ExpectKeeperRights(COXMDIFrameWnd* main) {
        OpenedLog log(m_host);
        for (const RightRow& row : kKeeperRights) {
            SCOPED_TRACE(std::string(row.menu) + " → " + row.item);
            log.Begin();
            RunMenu(main, row.menu, row.item);
            const std::string opened = log.Opened();
            EXPECT_FALSE(opened.empty()) << "the item showed nothing";
            EXPECT_EQ(opened.find(kRefusal) == std::string::npos, row.allowed) << opened;
        }
    }

    // The main window closed as 退出 closes it, and the application stopped.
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

    // The logon name whose rights the program checks: that of the user whose id it holds, in the
    // database it is connected to.
    std::string CheckedUser() {
        ISQLClient* client = GetSQLClient();
        if (!client)
            return std::string();
        CStringArray key;
        key.Add(m_app->GetAppRunTimeParam(L"USERID"));
        return client
            ->ReadStringField(L"SELECT LOGONNAME FROM SYSUSER WHERE USERID=?", key, L"LOGONNAME", 1, nullptr)
            .ToUtf8()
            .GetString();
    }

    TestServer m_server;
    MariaDB m_admin;
    std::string m_database;
};

// After 数据库连接 moved a running program onto another database, 新建站点 and every other function
// whose right had not been used yet was refused ("您没有权限使用 [...] 功能") until a restart: the
// rights were still asked for the user id and the copies of the database left, which the new one
// does not have. Switching back left the configuration naming the other database's copies; and
// copying the users there again would have put back a password changed there since. The keeper,
// working on, showed off line in the user grid of the database switched to.
TEST_F(DatabaseSwitchWindowTest, TheKeepersRightsFollowASwitchToAnotherFileAndBack) {
    SeedKeeper();
    LogonAs logon("keeper", kKeeperPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ASSERT_EQ(logon.asked, 1);
    constexpr char kChanged[] = "keeper changed 8";
    IPowerClient* power = GetPowerClient();
    ASSERT_NE(power, nullptr);
    CString error;
    ASSERT_EQ(
        power->ChangeUserPassword(CString::FromUtf8(kKeeperPassword), CString::FromUtf8(kChanged), &error), 1)
        << error.ToUtf8().GetString();

    const fs::path second = m_folder.path() / "second.db";
    std::vector<std::string> boxes = SwitchToFile(main, second);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(CheckedUser(), "keeper") << LogTail();
    const std::string online = "SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='keeper'";
    EXPECT_EQ(Scalar(second, online), "1") << "the user grid there shows the keeper on line";
    // The database left showed the keeper on line for good.
    EXPECT_EQ(Scalar(AppDbPath(), online), "0") << "the database left shows the keeper off line";
    const std::string desks = "SELECT COUNT(*) FROM SYSUSERDESK";
    EXPECT_EQ(Scalar(AppDbPath(), desks), "0");
    EXPECT_EQ(Scalar(second, desks), "1");
    ExpectKeeperRights(main);

    boxes = SwitchToFile(main, AppDbPath());
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(CheckedUser(), "keeper") << LogTail();
    EXPECT_EQ(Scalar(AppDbPath(), online), "1");
    EXPECT_EQ(Scalar(second, online), "0");
    EXPECT_EQ(Scalar(second, desks), "0");
    ExpectKeeperRights(main);
    for (const fs::path& file : {AppDbPath(), second}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(Scalar(file, "SELECT COUNT(*) FROM SYSUSER WHERE LOGONNAME='keeper'"), "1")
            << "a user copied again is not doubled";
    }
    EXPECT_EQ(Scalar(AppDbPath(), "SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME='keeper'"), Md5(kChanged))
        << "the password changed in this database stays";
}

// The same on the MariaDB test server: there and back to the SQLite file.
TEST_F(DatabaseSwitchWindowTest, TheKeepersRightsFollowASwitchToTheServerAndBack) {
    std::string reason;
    const int found = TestServer::Find(m_server, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    const std::string home = MariaDB::Narrow(m_server.database);
    ASSERT_TRUE(m_admin.Connect(m_server, home));
    m_database = home + "_" + std::to_string(getpid()) + "_switch";
    ASSERT_TRUE(m_admin.Run("DROP DATABASE IF EXISTS " + m_database));
    ASSERT_TRUE(m_admin.Run("CREATE DATABASE " + m_database + " CHARACTER SET utf8mb4"));

    SeedKeeper();
    LogonAs logon("keeper", kKeeperPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();

    std::vector<std::string> boxes =
        SwitchToServer(main, MariaDB::Narrow(m_server.host), m_server.port, m_database,
                       MariaDB::Narrow(m_server.user), MariaDB::Narrow(m_server.password));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(Param(L"APPDATABASETYPE"), "3") << LogTail();
    EXPECT_EQ(CheckedUser(), "keeper") << LogTail();
    ExpectKeeperRights(main);
    const std::string online = "SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='keeper'";
    const std::string serverOnline =
        "SELECT ONLINEFLAG FROM " + m_database + ".SYSUSER WHERE LOGONNAME='keeper'";
    EXPECT_EQ(m_admin.Scalar(serverOnline), "1");
    EXPECT_EQ(Scalar(AppDbPath(), online), "0") << "the database left shows the keeper off line";

    boxes = SwitchToFile(main, AppDbPath());
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(Param(L"APPDATABASETYPE"), "4");
    EXPECT_EQ(CheckedUser(), "keeper") << LogTail();
    ExpectKeeperRights(main);
    EXPECT_EQ(m_admin.Scalar("SELECT COUNT(*) FROM " + m_database + ".SYSUSER WHERE LOGONNAME='keeper'"),
              "1");
    EXPECT_EQ(m_admin.Scalar(serverOnline), "0") << "the server's database left shows the keeper off line";
    EXPECT_EQ(m_admin.Scalar("SELECT COUNT(*) FROM " + m_database + ".SYSUSERDESK"), "0");
    EXPECT_EQ(Scalar(AppDbPath(), online), "1");
}

// After a switch the open windows still showed the database left: the site grid its sites, the
// navigation tree its site groups, until a restart; a site chosen there was not in the database
// connected.
TEST_F(DatabaseSwitchWindowTest, TheOpenSiteGridAndTreeFollowTheSwitch) {
    SeedConfig(kAdminPassword);
    ASSERT_NE(Start(), nullptr) << LogTail();
    Quit();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, AUTOUPDFLAG, ITEMORDER) "
         "VALUES(900, 0, '甲库分组', 3001, 1, 2)");
    Exec(db,
         "INSERT INTO SYSSPIDERSITE(SITEID, SITECODE, SITENAME, SITEURL, SITERULE, ENABLEFLAG, SHEETID, "
         "ITEMID, "
         "RESATPOS, SITEORDER, SPIDERSTATUS) VALUES(900, 'S900', '甲库站点', 'http://127.0.0.1:19850/', '', "
         "1, "
         "3001, 900, 0, 1, 0)");
    sqlite3_close(db);

    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    const wxString site = wxString::FromUTF8("甲库站点");
    const CString group = CString::FromUtf8("甲库分组");
    ASSERT_TRUE(PumpUntil([&] { return FindGridShowing(site) != nullptr; })) << DescribeWindows();
    auto* tree = FindAnyWindow<NaveTreeCtrl::COXNaveTreeCtrl>();
    ASSERT_NE(tree, nullptr);
    const int sites = Child(tree, 0, L"采集站点");
    ASSERT_NE(sites, 0);
    tree->Expand(sites);
    ASSERT_TRUE(PumpUntil([&] { return Child(tree, sites, group) != 0; }));

    std::vector<std::string> boxes = SwitchToFile(main, m_folder.path() / "second.db");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_TRUE(PumpUntil([&] { return FindGridShowing(site) == nullptr; }))
        << "the site grid still shows the database left\n"
        << LogTail();
    EXPECT_EQ(Child(tree, sites, group), 0) << "the tree still shows the group of the database left";

    boxes = SwitchToFile(main, AppDbPath());
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_TRUE(PumpUntil([&] { return FindGridShowing(site) != nullptr; })) << DescribeWindows();
    EXPECT_NE(Child(tree, sites, group), 0);
}

// A user registered in the application database alone (系统 → 用户) is nobody in another one; after
// a switch the program still checked the rights under that user's id, which there may be another
// user's, until a restart. Now the user is told to log on again and every right is refused.
TEST_F(DatabaseSwitchWindowTest, AUserTheOtherDatabaseDoesNotKnowIsRefusedAfterTheSwitch) {
    SeedConfig(kAdminPassword);
    ASSERT_NE(Start(), nullptr) << LogTail();
    Quit();
    // "bob", registered here only, holds the copy of 管理员.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG, IPRESTRICT, "
         "USERLOGONIP, "
         "LOCKBYTIME, STVALIDDATE, ENDVALIDDATE, ONLINEFLAG, ACTIVETIME, PEERID, APPID) VALUES(200001, 0, "
         "'bob', '" +
             Md5(kKeeperPassword) + "', 'Bob', 1, 0, '', 0, '', '', 0, '', 0, 0)");
    Exec(db,
         "INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID, PEERID, APPID) SELECT 200001, 200001, ROLEID, "
         "0, 1 "
         "FROM SYSROLE WHERE ROLECODE='ROLE_ADMIN'");
    sqlite3_close(db);

    LogonAs logon("bob", kKeeperPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    ASSERT_EQ(logon.asked, 1);
    ASSERT_EQ(CheckedUser(), "bob");

    const std::vector<std::string> boxes = SwitchToFile(main, m_folder.path() / "second.db");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("当前用户不在新连接的数据库中"), std::string::npos) << boxes[0];
    EXPECT_EQ(Param(L"APPDATABASETYPE"), "4");
    OpenedLog log(m_host);
    log.Begin();
    RunMenu(main, "文件(&F)", "新建站点(&N)...");
    const std::string opened = log.Opened();
    EXPECT_NE(opened.find(kRefusal), std::string::npos) << opened;
}

// 数据库连接 while a run gathered switched the database under it: the run's later records, and
// its site's counts, went into the database connected, where that site is not (or another one has
// its id); 压缩数据库 let the database go and wrote its copy back over the file, so what the run
// stored meanwhile was lost. They are refused while a run goes on; the run ends in the database it
// began in, with every record.
TEST_F(DatabaseSwitchWindowTest, NoSwitchWhileARunGathers) {
    SeedConfig(kAdminPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    HeldArticleSite site;
    auto* facade = dynamic_cast<ISpiderObject*>(m_app->QueryInterface(L"GUID_OVSPIDEROBJECT"));
    ASSERT_NE(facade, nullptr);
    std::unique_ptr<IOXSpiderSite, RuleRelease> rule(
        dynamic_cast<IOXSpiderSite*>(m_app->CreateRuntimeObj(6001)));
    ASSERT_NE(rule, nullptr);
    FillMarkerSiteRule(*rule, L"held", L"Held site", site.Url("/list"));
    CString error;
    ASSERT_TRUE(facade->SaveSpiderSiteInfo(rule.get(), 1, &error)) << error.ToUtf8().GetString();
    CUIntArray ids;
    ids.Add(static_cast<UINT>(rule->GetSiteID()));
    ASSERT_EQ(GetSpiderClient()->StartSpiderWebSites(ids), 1);
    const std::string countNews = "SELECT COUNT(*) FROM NEWS";
    ASSERT_TRUE(PumpUntil([&] { return Scalar(AppDbPath(), countNews) == "2"; })) << LogTail();
    ASSERT_EQ(Param(L"SPIDER_RUNSTATUS"), "3");

    // Each item that lets the database go is refused before it asks anything.
    const fs::path second = m_folder.path() / "second.db";
    for (const char* item :
         {"数据库连接(&C)...", "新建数据库(&N)...", "压缩数据库(&M)", "备份数据库(&B)..."}) {
        SCOPED_TRACE(item);
        bool shown = false;
        DriveDialog drive([](wxDialog* dialog) { return dynamic_cast<CDBConnectDialog*>(dialog) != nullptr; },
                          [&](wxDialog* dialog) {
                              shown = true;
                              ChooseEngine(dynamic_cast<CDBConnectDialog*>(dialog), 4);
                              SetText(dialog, CommonTools::IDC_DBC_FILEPATH, second.string());
                              Click(FindButton(dialog, wxString::FromUTF8("确定")));
                          });
        BoxAnswers boxes;
        m_host.refuseFiles = true;
        m_host.asked.clear();
        RunMenu(main, "工具(&T)", item);
        PumpUntil([&] { return drive.done || !boxes.texts.empty() || !m_host.asked.empty(); });
        PumpSettled();
        m_host.refuseFiles = false;
        EXPECT_FALSE(shown) << "the connection dialog showed while the run gathered";
        EXPECT_TRUE(m_host.asked.empty()) << "a file was asked for while the run gathered";
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("正在采集"), std::string::npos) << boxes.texts[0];
    }
    EXPECT_EQ(Param(L"DatabaseType"), "4");

    site.Release();
    EXPECT_TRUE(PumpUntil([&] { return Param(L"SPIDER_RUNSTATUS") != "3"; }));
    EXPECT_EQ(Scalar(AppDbPath(), countNews), "3") << "the run's last record is where its first ones are";
    EXPECT_FALSE(fs::exists(second));
}

// A switch to settings that do not connect (a server that is not there), from 数据库连接 or
// 新建数据库, said so, but left the running program on those settings, so every list failed from
// then on, and kept them in "<name>.ini", so the next start had no database either. The user stays
// at the desk, on line, in the database in use.
TEST_F(DatabaseSwitchWindowTest, ASwitchThatCannotConnectKeepsTheDatabaseInUse) {
    SeedConfig(kAdminPassword);
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr) << LogTail();
    const std::string online = "SELECT ONLINEFLAG FROM SYSUSER WHERE LOGONNAME='admin'";
    const std::string desks = "SELECT COUNT(*) FROM SYSUSERDESK";

    for (const char* item : {"数据库连接(&C)...", "新建数据库(&N)..."}) {
        SCOPED_TRACE(item);
        const std::vector<std::string> boxes =
            SwitchToServer(main, "127.0.0.1", kClosedPort, "nothing_here", "nobody", "no password", item);
        std::string shown;
        for (const std::string& box : boxes)
            shown += box + " | ";
        ASSERT_EQ(boxes.size(), 1u) << shown;
        EXPECT_NE(boxes[0].find("Can't connect"), std::string::npos) << boxes[0];
        EXPECT_EQ(Param(L"DatabaseType"), "4");
        ISQLServer* service = GetSQLServer();
        ASSERT_NE(service, nullptr);
        DBCONNINFO info;
        service->GetAppDBConnInfo(&info, 0);
        EXPECT_EQ(info.DatabaseType, 4) << "the service is back on the SQLite file";
        ISQLClient* client = GetSQLClient();
        ASSERT_NE(client, nullptr);
        CString error;
        EXPECT_GE(client->ReadIntegerField(L"SELECT COUNT(*) AS N FROM SYSSPIDERSITE", L"N", 1, &error), 0);
        EXPECT_TRUE(error.IsEmpty()) << error.ToUtf8().GetString();
        OpenedLog log(m_host);
        log.Begin();
        RunMenu(main, "文件(&F)", "新建站点(&N)...");
        const std::string opened = log.Opened();
        EXPECT_EQ(opened.find(kRefusal), std::string::npos) << opened;
        EXPECT_EQ(opened.find("box:"), std::string::npos) << opened;
        EXPECT_EQ(Scalar(AppDbPath(), online), "1");
        EXPECT_EQ(Scalar(AppDbPath(), desks), "1");
    }

    Quit();
    const std::string ini = FileText(m_folder.path() / (ProgramName() + ".ini"));
    EXPECT_EQ(ini.find("DatabaseType=3"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("nothing_here"), std::string::npos) << ini;
}

}  // namespace
