// The program as a client of the communication server, in a child test process: the parent test
// makes a MariaDB database of its own, starts OrvoComSvr on 127.0.0.1 in front of it and runs the
// child test, which starts the program with "AppDBConnMthd" 1 to that server.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

namespace remote_client {

// The parent's side: the database (named after the test database and suffix), the server with
// "admin" logging on by adminPassword, and the child tests of childPattern, given the server's
// port and the database in the variables envPort and envDatabase. Skips without MariaDB.
inline void RunClientChild(const char* childPattern, const char* suffix, const char* adminPassword,
                           const char* envPort, const char* envDatabase) {
    orvo_test::FreshMariaDBDatabase database;
    database.Open(suffix);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;

    ScratchFolder folder;
    std::unique_ptr<ComSvrProcess> server;
    int port = 0;
    orvo_test::StartComSvrOnMariaDB(server, folder.path() / "server", database.mysql, database.name,
                                    adminPassword, &port);
    if (::testing::Test::HasFatalFailure())
        return;

    const pid_t client = orvo_test::StartChildTest(
        childPattern,
        {std::string(envPort) + "=" + std::to_string(port), std::string(envDatabase) + "=" + database.name});
    ASSERT_GT(client, 0);
    EXPECT_EQ(orvo_test::WaitChildTest(client, std::chrono::steady_clock::now() + std::chrono::seconds(180)),
              0);
    server.reset();
}

class ClientApp : public COrvoSpiderApp {
public:
    ClientApp() { m_bCheckSameInstance = 0; }
};

// The child's report goes nowhere: its failures go to stderr, where the parent's log shows them.
class FailuresToStderr : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.failed())
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "",
                         result.line_number(), result.message());
    }
};

// The child's side: the program in a folder of its own.
class ClientTest : public ::testing::Test {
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

    // Links the modules and copies the language files into the folder, sets the remote settings
    // for the server at port (then runs moreSql on the configuration) and starts the program,
    // "admin" logging on by adminPassword.
    void StartRemote(const char* port, const char* adminPassword,
                     const std::string& moreSql = std::string()) {
        namespace fs = std::filesystem;
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr);
        for (const char* module : {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod", "OvDatXchMod",
                                   "OvSpiderMod", "OvSpiderSvr", "OvIceComMod"}) {
            const std::string file = std::string(module) + ".so";
            fs::create_symlink(fs::path(modules) / file, m_folder.path() / file);
        }
        fs::copy(fs::path(ORVO_SOURCE_DIR) / "config" / "applan", m_folder.path() / "applan");
        ASSERT_TRUE(orvo_test::SeedConfig(
            m_folder.path(), m_app.GetAppFileName().ToUtf8().GetString(),
            "UPDATE SYSAPPPARAM SET PARAMVALUE='1' WHERE PARAMNAME='AppDBConnMthd';"
            "UPDATE SYSAPPPARAM SET PARAMVALUE='" +
                std::string(port) + "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=1;" + moreSql));
        setenv("ORVO_ADMIN_PASSWORD", "client-local-pass", 1);
        setenv("ORVO_LOGON_NAME", "admin", 1);
        setenv("ORVO_LOGON_PASSWORD", adminPassword, 1);
        const int initialised = m_app.InitInstance();
        m_started = initialised == 1;
        ASSERT_EQ(initialised, 1);
    }

    FailuresToStderr* m_failures = new FailuresToStderr;
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    ClientApp m_app;
    bool m_started = false;
};

}  // namespace remote_client
