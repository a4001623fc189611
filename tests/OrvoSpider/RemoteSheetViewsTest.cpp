// A field another client adds to a sheet while this one is open: the program with "AppDBConnMthd" 1
// to OrvoComSvr on 127.0.0.1 in front of a MariaDB database shows the sheet's record card (the
// fields beside the record list) and grid, the other client's add lands in the database (the
// column and its row in the sheet-field register), and the page opened again shows the new field
// in both. Before, the card kept the fields it was first built with until the program started again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OrvoSpider/SpiderClientExp.h"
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

const char kAdminPassword[] = "sheet-views-admin";
const char* const kModules[] = {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod",
                                "OvDatXchMod", "OvSpiderMod", "OvSpiderSvr", "OvIceComMod"};
const char kEnvPort[] = "ORVO_SHEETVIEWS_PORT";
const char kEnvDatabase[] = "ORVO_SHEETVIEWS_DATABASE";
constexpr int kNews = 3001;  // the shipped news sheet, table NEWS

TEST(RemoteSheetViewsTest, AFieldAddedByAnotherClientShowsInTheCardAndGridOfThePageOpenedAgain) {
    TestServer mysql;
    std::string reason;
    const int found = TestServer::Find(mysql, reason);
    if (found == 0)
        GTEST_SKIP() << reason;
    ASSERT_EQ(found, 1) << reason;
    MariaDB admin;
    const std::string home = MariaDB::Narrow(mysql.database);
    ASSERT_TRUE(admin.Connect(mysql, home));
    const std::string database = home + "_" + std::to_string(getpid()) + "_views";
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
        "RemoteSheetViewsClient.DISABLED_*",
        {std::string(kEnvPort) + "=" + std::to_string(port), std::string(kEnvDatabase) + "=" + database});
    ASSERT_GT(client, 0);
    EXPECT_EQ(orvo_test::WaitChildTest(client, std::chrono::steady_clock::now() + std::chrono::seconds(180)),
              0);
    server.reset();
    admin.Run("DROP DATABASE IF EXISTS " + database);
}

class SheetViewsClientApp : public COrvoSpiderApp {
public:
    SheetViewsClientApp() { m_bCheckSameInstance = 0; }
};

// The child's report goes nowhere: its failures go to stderr, where the parent's log shows them.
class FailuresToStderr : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.failed())
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "",
                         result.line_number(), result.message());
    }
};

class RemoteSheetViewsClient : public ::testing::Test {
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
    // The action's answer for the sheet.
    CString Load(const wchar_t* action) {
        const CString context = CString(
                                    L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME>"
                                    L"<INPUTPARAMS><PAM_SPIDERSHEETID>") +
                                COXStringHelper::toString(kNews) +
                                L"</PAM_SPIDERSHEETID></INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
        return m_app.GetSpiderClientExp().ActInvoke(action, context);
    }
    static bool Names(const CString& document, const wchar_t* field) { return document.Find(field) >= 0; }

    FailuresToStderr* m_failures = new FailuresToStderr;
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    SheetViewsClientApp m_app;
    bool m_started = false;
};

TEST_F(RemoteSheetViewsClient, DISABLED_ShowsTheFieldAnotherClientAdded) {
    const char* port = std::getenv(kEnvPort);
    const char* database = std::getenv(kEnvDatabase);
    ASSERT_TRUE(port && database) << "started only by RemoteSheetViewsTest";
    const char* modules = std::getenv("ORVO_MODULE_DIR");
    ASSERT_NE(modules, nullptr);
    for (const char* module : kModules) {
        std::string file = std::string(module) + ".so";
        fs::create_symlink(fs::path(modules) / file, m_folder.path() / file);
    }
    fs::copy(fs::path(ORVO_SOURCE_DIR) / "config" / "applan", m_folder.path() / "applan");
    // The templates compare their fields with the table dictionary at every use.
    ASSERT_TRUE(orvo_test::SeedConfig(
        m_folder.path(), m_app.GetAppFileName().ToUtf8().GetString(),
        "UPDATE SYSAPPPARAM SET PARAMVALUE='1' WHERE PARAMNAME='AppDBConnMthd';"
        "UPDATE SYSAPPPARAM SET PARAMVALUE='" +
            std::string(port) +
            "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=1;"
            "DELETE FROM SYSAPPPARAM WHERE PARAMNAME='TEMPLATERECHECKSEC';"
            "INSERT INTO SYSAPPPARAM VALUES(9600,'TEMPLATERECHECKSEC','0',0,0,0,9600,0,'');"));
    setenv("ORVO_ADMIN_PASSWORD", "client-local-pass", 1);
    setenv("ORVO_LOGON_NAME", "admin", 1);
    setenv("ORVO_LOGON_PASSWORD", kAdminPassword, 1);
    const int initialised = m_app.InitInstance();
    m_started = initialised == 1;
    ASSERT_EQ(initialised, 1);

    const wchar_t* const kViews[] = {L"CallLoadSpiderSheetEditList", L"CallLoadGridFromSpiderSheet"};
    for (const wchar_t* view : kViews) {
        const CString before = Load(view);
        ASSERT_FALSE(before.IsEmpty()) << CString(view).ToUtf8().GetString();
        EXPECT_FALSE(Names(before, L"NEWSPAGES")) << before.ToUtf8().GetString();
    }

    // The other client's add, as it lands in the database: the column and the register's row.
    TestServer mysql;
    std::string reason;
    ASSERT_EQ(TestServer::Find(mysql, reason), 1) << reason;
    MariaDB db;
    ASSERT_TRUE(db.Connect(mysql, database));
    ASSERT_TRUE(db.Run("ALTER TABLE NEWS ADD NEWSPAGES VARCHAR(50)"));
    ASSERT_TRUE(
        db.Run("INSERT INTO SYSFIELDINFO(FIELDID, SHEETID, TABLEORDER, FIELDNAME, FIELDTITLE, FIELDTYPE, "
               "FIELDLENGTH, ISCANLIST, LISTWIDTH, SYSFIELDFLAG) VALUES(9600, 3001, 90, 'NEWSPAGES', "
               "'Pages', 0, 50, 1, 80, 0)"));

    for (const wchar_t* view : kViews) {
        const CString after = Load(view);
        EXPECT_TRUE(Names(after, L"NEWSPAGES")) << CString(view).ToUtf8().GetString() << "\n"
                                                << after.ToUtf8().GetString();
    }
}

}  // namespace
