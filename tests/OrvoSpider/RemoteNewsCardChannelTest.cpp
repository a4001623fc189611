// The 网站新闻站点 card of a client of the communication server saving into a channel another user
// deleted after the card listed it: the program with "AppDBConnMthd" 1 to OrvoComSvr on 127.0.0.1
// in front of a MariaDB database runs the card's act, which says that the channel no longer exists
// and stores nothing (before, it said "选择的频道不是新闻表单", as for a channel of another sheet).
// A channel of another sheet keeps its own words, and a live news channel takes the site.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OrvoSpiderWorld.h"
#include "common/ChildTest.h"
#include "common/ComSvrOnMariaDB.h"
#include "common/ComSvrProcess.h"
#include "common/ComSvrSeed.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

namespace {

namespace fs = std::filesystem;

const char kAdminPassword[] = "news-card-admin";
const char* const kModules[] = {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod",
                                "OvDatXchMod", "OvSpiderMod", "OvSpiderSvr", "OvIceComMod"};
const char kEnvPort[] = "ORVO_NEWSCARD_PORT";
const char kEnvDatabase[] = "ORVO_NEWSCARD_DATABASE";

TEST(RemoteNewsCardChannelTest, AChannelAnotherUserDeletedIsSaidToBeGoneAndNothingIsStored) {
    TestServer mysql;
    std::string reason;
    const int found = TestServer::Find(mysql, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    MariaDB admin;
    const std::string home = MariaDB::Narrow(mysql.database);
    ASSERT_TRUE(admin.Connect(mysql, home));
    const std::string database = home + "_" + std::to_string(getpid()) + "_newscard";
    ASSERT_TRUE(admin.Run("DROP DATABASE IF EXISTS " + database));
    ASSERT_TRUE(admin.Run("CREATE DATABASE " + database + " CHARACTER SET utf8mb4"));

    ScratchFolder folder;
    const fs::path serverFolder = folder.path() / "server";
    auto server = std::make_unique<ComSvrProcess>(serverFolder);
    std::string error;
    ASSERT_TRUE(server->LinkModules(error)) << error;
    const int port = orvo_test::FreePort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(orvo_test::SeedConfig(serverFolder, "OrvoComSvr",
                                      orvo_test::ComSvrOnMariaDBRows(port, mysql, database)));
    setenv("ORVO_ADMIN_PASSWORD", kAdminPassword, 1);
    const bool started = server->Start();
    unsetenv("ORVO_ADMIN_PASSWORD");
    ASSERT_TRUE(started) << server->Output();

    const pid_t client = orvo_test::StartChildTest(
        "RemoteNewsCardClient.DISABLED_*",
        {std::string(kEnvPort) + "=" + std::to_string(port), std::string(kEnvDatabase) + "=" + database});
    ASSERT_GT(client, 0);
    EXPECT_EQ(orvo_test::WaitChildTest(client, std::chrono::steady_clock::now() + std::chrono::seconds(180)),
              0);
    server.reset();
    admin.Run("DROP DATABASE IF EXISTS " + database);
}

class NewsCardClientApp : public COrvoSpiderApp {
public:
    NewsCardClientApp() { m_bCheckSameInstance = 0; }
};

// The child's report goes nowhere: its failures go to stderr, where the parent's log shows them.
class FailuresToStderr : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.failed())
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "",
                         result.line_number(), result.message());
    }
};

class RemoteNewsCardClient : public ::testing::Test {
protected:
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(m_failures); }
    void TearDown() override {
        delete ::testing::UnitTest::GetInstance()->listeners().Release(m_failures);
        if (m_started) {
            m_app.GetSpiderClientExp().WaitForClientTasks();
            m_app.ExitInstance();
        }
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
    }

    FailuresToStderr* m_failures = new FailuresToStderr;
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    NewsCardClientApp m_app;
    bool m_started = false;
};

TEST_F(RemoteNewsCardClient, DISABLED_SavesIntoTheChannelsThatAreThere) {
    const char* port = std::getenv(kEnvPort);
    const char* database = std::getenv(kEnvDatabase);
    ASSERT_TRUE(port && database) << "started only by RemoteNewsCardChannelTest";
    const char* modules = std::getenv("ORVO_MODULE_DIR");
    ASSERT_NE(modules, nullptr);
    for (const char* module : kModules) {
        std::string file = std::string(module) + ".so";
        fs::create_symlink(fs::path(modules) / file, m_folder.path() / file);
    }
    fs::copy(fs::path(ORVO_SOURCE_DIR) / "config" / "applan", m_folder.path() / "applan");
    ASSERT_TRUE(orvo_test::SeedConfig(m_folder.path(), m_app.GetAppFileName().ToUtf8().GetString(),
                                      "UPDATE SYSAPPPARAM SET PARAMVALUE='1' WHERE PARAMNAME='AppDBConnMthd';"
                                      "UPDATE SYSAPPPARAM SET PARAMVALUE='" +
                                          std::string(port) +
                                          "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=1;"));
    setenv("ORVO_ADMIN_PASSWORD", "client-local-pass", 1);
    setenv("ORVO_LOGON_NAME", "admin", 1);
    setenv("ORVO_LOGON_PASSWORD", kAdminPassword, 1);
    const int initialised = m_app.InitInstance();
    m_started = initialised == 1;
    ASSERT_EQ(initialised, 1);

    // The other user's channels: one it deletes after this card listed it, one of another sheet,
    // and one kept.
    TestServer mysql;
    std::string reason;
    ASSERT_EQ(TestServer::Find(mysql, reason), 1) << reason;
    MariaDB db;
    ASSERT_TRUE(db.Connect(mysql, database));
    ASSERT_TRUE(
        db.Run("INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, AUTOUPDFLAG, ITEMORDER) VALUES"
               "(9760, 0, 'Deleted', 3001, 1, 9760), (9761, 0, 'Other sheet', 1, 1, 9761), "
               "(9762, 0, 'Kept', 3001, 1, 9762)"));
    ASSERT_TRUE(db.Run("DELETE FROM SYSITEMINFO WHERE ITEMID=9760"));

    const struct {
        const char* what;
        const wchar_t* channel;
        const wchar_t* answer;  // the error text, "(success)" when stored
    } cases[] = {
        {"a channel another user deleted", L"9760",
         L"站点所在的频道已不存在，可能已被其他用户删除，站点未保存，请重新选择频道"},
        {"a channel of another sheet", L"9761", L"选择的频道不是新闻表单"},
        {"a channel that is there", L"9762", L"(success)"},
    };
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        const std::string before = db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE");
        COXObject site;
        site.SetAt(L"PAM_SITEURL",
                   CString(L"http://127.0.0.1:18751/news") + COXStringHelper::toString(++number) + L"/");
        site.SetAt(L"PAM_SITENAME", L"Loopback News");
        const CString answer = m_app.GetSpiderClientExp().ActInvoke(
            L"CallAddWebNewsSpiderSite",
            Context({{L"PAM_SAVETOUSERITEM", one.channel}, {L"PAM_SUBSITEPROPS", site.ToXML()}}));
        EXPECT_EQ(ErrorText(answer), CString(one.answer));
        const std::string filed = db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE WHERE ITEMID=" +
                                            std::string(CString(one.channel).ToUtf8().GetString()));
        if (CString(one.answer) == L"(success)") {
            EXPECT_EQ(filed, "1");
        } else {
            EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), before) << "nothing stored";
        }
    }
}

}  // namespace
