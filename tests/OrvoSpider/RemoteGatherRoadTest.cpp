// The communication server's road as the README sets it up: a MariaDB application database,
// OrvoComSvr as a process of its own on 127.0.0.1 seeded on its first start (the administrator's
// password from ORVO_ADMIN_PASSWORD, refused without it), and two program processes with
// "AppDBConnMthd" 1, each logged on as a user of the shipped gatherer role. One makes a site through
// the shipped act, both gather it at once; the server is killed in the middle of the run and
// started again, both finish, and every article is stored once with the columns the direct road
// fills. Before, records stored through the server lost URLADDR, SITEID, URLHASH and USERID (the
// templates were read from "SysTableDict"), the server's database had no users until a direct
// client uploaded them, and a gatherer's session could neither read a template nor run the acts.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OrvoAppLib/OXFirstStartPassword.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "common/ChildTest.h"
#include "common/ComSvrProcess.h"
#include "common/ComSvrSeed.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

namespace {

namespace fs = std::filesystem;
using orvo_test::Exec;
using orvo_test::FreePort;
using orvo_test::SeedConfig;

constexpr int kArticles = 30;
constexpr int kHeldFrom = 11;  // articles from here wait until the server was killed and is back
constexpr int kSiteFromRecord = 1043;
constexpr int kGatherSelected = 1041;
const char kAdminPassword[] = "server-admin-pass";
const char kGathererPassword[] = "gatherer-pass";
const char* const kModules[] = {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod",
                                "OvDatXchMod", "OvSpiderMod", "OvSpiderSvr", "OvIceComMod"};

// What the parent hands a client process.
const char kEnvPort[] = "ORVO_ROAD_PORT";
const char kEnvUser[] = "ORVO_ROAD_USER";
const char kEnvMode[] = "ORVO_ROAD_MODE";  // "make" (with the pages' address) or "gather"
const char kEnvPages[] = "ORVO_ROAD_PAGES";
const char kEnvSite[] = "ORVO_ROAD_SITE";
const char kEnvOut[] = "ORVO_ROAD_OUT";

class RemoteGatherRoadTest : public ::testing::Test {
protected:
    void TearDown() override {
        server.reset();
        if (!m_database.empty() && m_admin)
            m_admin->Run("DROP DATABASE IF EXISTS " + m_database);
    }

    // A client process in the mode, logged on as the user; its pid.
    pid_t StartClient(const std::string& user, std::vector<std::string> variables) {
        variables.push_back(std::string(kEnvPort) + "=" + std::to_string(m_port));
        variables.push_back(std::string(kEnvUser) + "=" + user);
        return orvo_test::StartChildTest("RemoteGatherRoadClient.DISABLED_*", variables);
    }

    // Waits (bounded against hangs) until done answers true; false when a client ended first or the
    // time ran out.
    bool WaitFor(const std::function<bool()>& done, const std::vector<pid_t>& clients) {
        for (int i = 0; i < 1200; ++i) {
            if (done())
                return true;
            for (pid_t client : clients) {
                // A look without reaping: the caller still waits for the client.
                siginfo_t info{};
                if (waitid(P_PID, static_cast<id_t>(client), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == client)
                    return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The end of the server's application log, for a failure's message.
    std::string ServerLog() {
        std::ifstream in(m_folder.path() / "server" / "applog" / "OrvoComSvr.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string log = CString::FromAnsi(text.str().c_str()).ToUtf8().GetString();
        return log.size() > 8000 ? log.substr(log.size() - 8000) : log;
    }

    ScratchFolder m_folder;
    std::unique_ptr<ComSvrProcess> server;
    std::unique_ptr<MariaDB> m_admin;
    MariaDB db;
    std::string m_database;
    int m_port = 0;
};

TEST_F(RemoteGatherRoadTest, TwoGatherersThroughAKilledServerStoreEveryRecordOnceAndWhole) {
    TestServer mysqlServer;
    std::string reason;
    int found = TestServer::Find(mysqlServer, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    m_admin = std::make_unique<MariaDB>();
    const std::string home = MariaDB::Narrow(mysqlServer.database);
    ASSERT_TRUE(m_admin->Connect(mysqlServer, home));
    m_database = home + "_" + std::to_string(getpid()) + "_road";
    ASSERT_TRUE(m_admin->Run("DROP DATABASE IF EXISTS " + m_database));
    ASSERT_TRUE(m_admin->Run("CREATE DATABASE " + m_database + " CHARACTER SET utf8mb4"));

    // The server's folder: the modules, the shipped configuration with the database's settings.
    const fs::path serverFolder = m_folder.path() / "server";
    server = std::make_unique<ComSvrProcess>(serverFolder);
    std::string error;
    ASSERT_TRUE(server->LinkModules(error)) << error;
    m_port = FreePort();
    ASSERT_GT(m_port, 0);
    ASSERT_TRUE(SeedConfig(serverFolder, "OrvoComSvr",
                           "UPDATE SYSAPPPARAM SET PARAMVALUE='" + std::to_string(m_port) +
                               "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=0;"));

    // The first start without the administrator's password is refused and says why.
    unsetenv("ORVO_ADMIN_PASSWORD");
    EXPECT_FALSE(server->Start());
    EXPECT_EQ(server->WaitExit(), 1);
    EXPECT_NE(server->Output().find("ORVO_ADMIN_PASSWORD"), std::string::npos) << server->Output();

    // Then the database's settings go into the rows, as the developers' guide says; the ini file
    // the first start wrote does not hide them.
    std::ostringstream params;
    params << "UPDATE SYSAPPPARAM SET PARAMVALUE='3' WHERE PARAMNAME='DatabaseType';";
    int id = 190;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"DBHost", MariaDB::Narrow(mysqlServer.host)},
             {"DatabasePort", std::to_string(mysqlServer.port)},
             {"DatabaseName", m_database},
             {"DBUserName", MariaDB::Narrow(mysqlServer.user)},
             {"DBUserPswd", MariaDB::Narrow(mysqlServer.password)}}) {
        params << "INSERT OR REPLACE INTO SYSAPPPARAM VALUES(" << id << ",'" << name << "','" << value
               << "',1,0,101," << id << ",0,'');";
        ++id;
    }
    {
        sqlite3* config = nullptr;
        ASSERT_EQ(sqlite3_open((serverFolder / "config" / "OrvoComSvr.dll").string().c_str(), &config),
                  SQLITE_OK);
        const bool written = Exec(config, params.str());
        sqlite3_close(config);
        ASSERT_TRUE(written);
    }
    setenv("ORVO_ADMIN_PASSWORD", kAdminPassword, 1);
    const bool started = server->Start();
    unsetenv("ORVO_ADMIN_PASSWORD");
    ASSERT_TRUE(started) << server->Output();

    // The users, roles and powers are in the application database, the password as its MD5 text.
    ASSERT_TRUE(db.Connect(mysqlServer, m_database));
    const std::string adminDigest =
        COXFirstStartPassword::StoredForm(CString::FromUtf8(kAdminPassword)).ToUtf8().GetString();
    EXPECT_EQ(db.Scalar("SELECT LOGONPSWD FROM SYSUSER WHERE LOGONNAME='admin'"), adminDigest);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSPOWER WHERE POWERCODE='POW_GATHER'"), "1");
    const std::string gathererRole = db.Scalar("SELECT ROLEID FROM SYSROLE WHERE ROLECODE='ROLE_GATHERER'");
    ASSERT_FALSE(gathererRole.empty());

    // Two users of the gatherer role, as the administrator makes them.
    const std::string digest =
        COXFirstStartPassword::StoredForm(CString::FromUtf8(kGathererPassword)).ToUtf8().GetString();
    for (int user : {900001, 900002}) {
        const std::string key = std::to_string(user);
        ASSERT_TRUE(
            db.Run("INSERT INTO SYSUSER(USERID, UNITID, LOGONNAME, LOGONPSWD, USERNAME, ENABLEFLAG, "
                   "IPRESTRICT, USERLOGONIP, LOCKBYTIME, STVALIDDATE, ENDVALIDDATE, ONLINEFLAG, "
                   "ACTIVETIME, PEERID, APPID) VALUES(" +
                   key + ", 0, 'gatherer" + key + "', '" + digest + "', 'Gatherer " + key +
                   "', 1, 0, '', 0, '', '', 0, '', 0, 0)"));
        ASSERT_TRUE(db.Run("INSERT INTO SYSUSER2ROLE(RECORDID, USERID, ROLEID, PEERID, APPID) VALUES(" + key +
                           ", " + key + ", " + gathererRole + ", 0, 0)"));
    }

    // The site: list pages of ten articles each; the later articles wait for the restart.
    CrawlTestServer pages;
    RequestGate held(false);
    pages.Pages("list", [](const std::string& path) {
        const int list = std::atoi(path.c_str() + 6);
        std::string html = "<html><body>";
        for (int a = 10 * (list - 1) + 1; a <= 10 * list; ++a)
            html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
        if (list < kArticles / 10)
            html += "<a href='/list/" + std::to_string(list + 1) + "'>Next page</a>";
        return html + "</body></html>";
    });
    pages.Handle("article", [&held](const httplib::Request& request, httplib::Response& response) {
        const int n = std::atoi(CrawlTestServer::PathOf(request).c_str() + 9);
        if (n >= kHeldFrom)
            held.Wait();
        response.set_content(
            "<html><head><meta charset=\"utf-8\"></head><body><h1 class=\"title\">Remote article " +
                std::to_string(n) + "</h1><div class=\"body\"><p>Body of article " + std::to_string(n) +
                ".</p></div></body></html>",
            "text/html; charset=utf-8");
    });

    // One gatherer makes the site through the shipped act.
    const fs::path siteFile = m_folder.path() / "site.txt";
    pid_t maker = StartClient("gatherer900001", {std::string(kEnvMode) + "=make",
                                                 std::string(kEnvPages) + "=" + pages.Url("/list/1"),
                                                 std::string(kEnvOut) + "=" + siteFile.string()});
    ASSERT_GT(maker, 0);
    ASSERT_EQ(orvo_test::WaitChildTest(maker, std::chrono::steady_clock::now() + std::chrono::seconds(180)),
              0)
        << "the site was not made; server:\n"
        << ServerLog();
    std::ifstream in(siteFile);
    int siteId = 0;
    in >> siteId;
    ASSERT_GT(siteId, 0);
    EXPECT_EQ(db.Scalar("SELECT SITENAME FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(siteId)),
              "remote news");

    // Both gather it at once; the server dies after the first records and comes back.
    const int listAsked = pages.Count("/list/1");
    std::vector<pid_t> clients;
    for (const char* user : {"gatherer900001", "gatherer900002"}) {
        clients.push_back(StartClient(
            user, {std::string(kEnvMode) + "=gather", std::string(kEnvSite) + "=" + std::to_string(siteId)}));
        ASSERT_GT(clients.back(), 0);
    }
    // The kill comes once both are past their start (the run's first page asked) and records came.
    const bool firstRecords = WaitFor(
        [&] {
            return pages.Count("/list/1") >= listAsked + 2 &&
                   std::atoi(db.Scalar("SELECT COUNT(*) FROM NEWS").c_str()) >= 3;
        },
        clients);
    EXPECT_TRUE(firstRecords) << "no records before the kill; server:\n" << ServerLog();
    EXPECT_EQ(server->Stop(SIGKILL), -1);
    const bool restarted = server->Start();
    held.Set(true);
    EXPECT_TRUE(restarted) << server->Output();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (pid_t client : clients)
        EXPECT_EQ(orvo_test::WaitChildTest(client, deadline), 0) << ServerLog();
    ASSERT_TRUE(firstRecords && restarted);

    // Every article once, with the columns the direct road fills.
    const std::string site = std::to_string(siteId);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS"), std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(DISTINCT URLADDR) FROM NEWS"), std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(DISTINCT NEWSTITLE) FROM NEWS WHERE NEWSTITLE LIKE 'Remote article %'"),
              std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE URLADDR LIKE '" + pages.Url("/article/") + "%'"),
              std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE SITEID=" + site), std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE URLHASH IS NOT NULL AND URLHASH<>''"),
              std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE USERID IN ('900001','900002')"),
              std::to_string(kArticles));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM NEWS WHERE NEWSCONTENT LIKE '%Body of article%'"),
              std::to_string(kArticles));
}

// A gathering client of the case above: the program with the shipped configuration, its own folder,
// "AppDBConnMthd" 1 to the parent's server, logged on by the headless logon.
class RoadClientApp : public COrvoSpiderApp {
public:
    RoadClientApp() { m_bCheckSameInstance = 0; }
};

std::mutex g_runsLock;
std::condition_variable g_runsChanged;
int g_runsDone = 0;

void OnRunDone(IOXWinApp*) {
    std::lock_guard<std::mutex> hold(g_runsLock);
    ++g_runsDone;
    g_runsChanged.notify_all();
}

class RemoteGatherRoadClient : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_started) {
            m_app.GetSpiderClientExp().WaitForClientTasks();
            m_app.ExitInstance();
        }
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
    }
    // The end of the application log on stderr, where the parent's log shows it.
    void ShowLog() {
        const std::string name = m_app.GetAppFileName().ToUtf8().GetString();
        std::ifstream in(m_folder.path() / "applog" / (name + ".log"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string log = CString::FromAnsi(text.str().c_str()).ToUtf8().GetString();
        std::fprintf(stderr, "== client log (%s):\n%s\n", std::getenv(kEnvUser),
                     log.size() > 8000 ? log.substr(log.size() - 8000).c_str() : log.c_str());
    }
    CString RunActInst(int id, std::initializer_list<std::pair<const wchar_t*, CString>> args) {
        IComClientObject* metadata = GetClientObject();
        ISysActInst* actInst = metadata ? metadata->GetSysActInst(id) : nullptr;
        EXPECT_NE(actInst, nullptr) << "no act instance " << id;
        if (!actInst)
            return CString();
        COXObject bag;
        for (const auto& [name, value] : args)
            bag.SetAt(name, value);
        return m_app.ActInvoke(id,
                               m_app.BuildCurrentContext(&bag, actInst, nullptr, L"CTX_TEST").GetString());
    }
    int MakeSite(const CString& url) {
        IResObject* news = GetClientObject()->GetResObjectByCode(L"RES_NEWS", 0, nullptr);
        EXPECT_NE(news, nullptr);
        auto* site = dynamic_cast<IOXSpiderSite*>(m_app.CreateRuntimeObj(6001));
        EXPECT_NE(site, nullptr);
        if (!news || !site)
            return 0;
        site->SetSiteName(L"remote news");
        site->SetSiteURL(url);
        site->SetSYSRESID(news->GetSYSRESID());
        site->SetEnableFlag(1);
        site->SetHashCode(L"remote-road-site");
        site->SetProp(L"UnmatchURLFilterAction", L"1");
        if (auto* filter = dynamic_cast<ISpiderURLFilter*>(m_app.CreateRuntimeObj(6006))) {
            COXObject row;
            row.SetAt(L"FilterPosition", L"0");
            row.SetAt(L"FilterOperater", L"0");
            row.SetAt(L"FilterKeywords", L"article");
            row.SetAt(L"FilterAction", L"2");
            filter->InitProps(&row);
            site->GetURLFilters().Add(filter);
        }
        for (auto [name, prefix, suffix] : {std::tuple{L"NEWSTITLE", L"<h1 class=\"title\">", L"</h1>"},
                                            std::tuple{L"NEWSCONTENT", L"<div class=\"body\">", L"</div>"}}) {
            ISpiderSiteField* field = site->AddSiteField(name, 0, site->GetSYSRESID());
            field->SetExtractFieldMethod(2);
            field->SetExtractParam1(prefix);
            field->SetExtractParam2(suffix);
        }
        site->SetProp(L"SITERULE", site->SaveToXML());
        COXObject record;
        record.Append(site->GetProps());
        site->Release();
        CString made =
            RunActInst(kSiteFromRecord, {{L"PAM_RESINSTPROPS", COXStringHelper::toString(&record)}});
        EXPECT_TRUE(COXXMLReturnError(made.GetString()).IsSuccessed()) << made.ToUtf8().GetString();
        COXObject answer;
        COXStringHelper::ParseProperty(made, &answer, 1);
        return COXStringHelper::ParseINT(answer.GetValue(L"PAM_RESINSTID"));
    }
    // Starts the site through the shipped act and waits (bounded) for the run's end.
    bool Gather(int siteId) {
        int before = 0;
        {
            std::lock_guard<std::mutex> hold(g_runsLock);
            before = g_runsDone;
        }
        CString started =
            RunActInst(kGatherSelected, {{L"SELECTEDINSTIDS", COXStringHelper::toString(siteId)}});
        EXPECT_TRUE(COXXMLReturnError(started.GetString()).IsSuccessed()) << started.ToUtf8().GetString();
        std::unique_lock<std::mutex> lock(g_runsLock);
        return g_runsChanged.wait_for(lock, std::chrono::seconds(240), [&] { return g_runsDone > before; });
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    RoadClientApp m_app;
    bool m_started = false;
};

TEST_F(RemoteGatherRoadClient, DISABLED_GathersAsAGatherer) {
    const char* port = std::getenv(kEnvPort);
    const char* user = std::getenv(kEnvUser);
    const char* mode = std::getenv(kEnvMode);
    ASSERT_TRUE(port && user && mode) << "started only by RemoteGatherRoadTest";
    const char* modules = std::getenv("ORVO_MODULE_DIR");
    ASSERT_NE(modules, nullptr);
    for (const char* module : kModules) {
        std::string file = std::string(module) + ".so";
        fs::create_symlink(fs::path(modules) / file, m_folder.path() / file);
    }
    fs::copy(fs::path(ORVO_SOURCE_DIR) / "config" / "applan", m_folder.path() / "applan");
    ASSERT_TRUE(SeedConfig(m_folder.path(), m_app.GetAppFileName().ToUtf8().GetString(),
                           "UPDATE SYSAPPPARAM SET PARAMVALUE='1' WHERE PARAMNAME='AppDBConnMthd';"
                           "UPDATE SYSAPPPARAM SET PARAMVALUE='" +
                               std::string(port) + "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=1;"));
    // The local administrator's first password, and the logon as the gatherer.
    setenv("ORVO_ADMIN_PASSWORD", "client-local-pass", 1);
    setenv("ORVO_LOGON_NAME", user, 1);
    setenv("ORVO_LOGON_PASSWORD", kGathererPassword, 1);
    const int initialised = m_app.InitInstance();
    m_started = initialised == 1;
    if (!m_started)
        ShowLog();
    ASSERT_EQ(initialised, 1);
    IPowerClient* power = GetPowerClient();
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(COXStringHelper::toString(power->GetLogonUserID()), CString::FromUtf8(user + 8));
    ASSERT_EQ(m_app.HandleActInstIDs(m_app.GetAppSysParam(L"InitActInstIDs", L"").GetString(), nullptr,
                                     nullptr, nullptr),
              1);

    if (std::string(mode) == "make") {
        const int siteId = MakeSite(CString::FromUtf8(std::getenv(kEnvPages)));
        if (siteId <= 0)
            ShowLog();
        ASSERT_GT(siteId, 0);
        // No local application database, and no error on the way: the client made and upgraded
        // one, sending its row copies to the server before the logon, and each template it read
        // at the database position missed the tables of its links and function values.
        EXPECT_FALSE(fs::exists(m_folder.path() / "appdb.db"));
        const std::string name = m_app.GetAppFileName().ToUtf8().GetString();
        for (const char* extension : {".log", ".sql"}) {
            std::ifstream in(m_folder.path() / "applog" / (name + extension), std::ios::binary);
            for (std::string line; std::getline(in, line);)
                EXPECT_EQ(line.find("\tERROR\t"), std::string::npos)
                    << CString::FromAnsi(line.c_str()).ToUtf8().GetString();
        }
        std::ofstream(std::getenv(kEnvOut)) << siteId << "\n";
        return;
    }
    auto* crawler = dynamic_cast<ISpiderClient*>(m_app.QueryInterface(L"GUID_OVSPIDERCLIENT"));
    ASSERT_NE(crawler, nullptr);
    crawler->SetSpiderDoneCallback(&OnRunDone);
    const int siteId = std::atoi(std::getenv(kEnvSite));
    // The second run takes the pages whose save failed while the server was away.
    for (int run = 1; run <= 2; ++run) {
        const bool done = Gather(siteId);
        if (!done || HasFailure())
            ShowLog();
        ASSERT_TRUE(done) << "run " << run;
    }
}

}  // namespace
