// The program's application on the shipped configuration in a scratch folder, started headless
// (the password and the logon from the environment) with the seven core modules linked in from
// ORVO_MODULE_DIR, the application database "appdb.db" read back with SQLite itself.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "OrvoCmnDll/foundation/OXLogText.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

// The program's application without the single-instance lock (tests of one binary share a folder
// name) and without a display.
class RoadApp : public COrvoSpiderApp {
public:
    RoadApp() { m_bCheckSameInstance = 0; }
};

class GatheringRoadWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        namespace fs = std::filesystem;
        for (const char* module : {"OvAppDBAMod", "OvComClient", "OvComServer", "OvAppGuiMod", "OvDatXchMod",
                                   "OvSpiderMod", "OvSpiderSvr", "OvIceComMod"}) {
            std::string file = std::string(module) + ".so";
            fs::create_symlink(fs::path(modules) / file, m_folder.path() / file);
        }
        fs::create_directories(m_folder.path() / "config");
        fs::copy(fs::path(modules) / "config" / "cfgdb", m_folder.path() / "config" / "cfgdb");
        fs::copy(fs::path(ORVO_SOURCE_DIR) / "config" / "applan", m_folder.path() / "applan");
        setenv("ORVO_ADMIN_PASSWORD", "road-test-pass", 1);
        setenv("ORVO_LOGON_NAME", "admin", 1);
        setenv("ORVO_LOGON_PASSWORD", "road-test-pass", 1);
    }
    void TearDown() override {
        if (m_started)
            m_app.ExitInstance();
        if (m_appDb)
            sqlite3_close(m_appDb);
        for (const char* name : {"ORVO_ADMIN_PASSWORD", "ORVO_LOGON_NAME", "ORVO_LOGON_PASSWORD"})
            unsetenv(name);
        ResetServiceCaches();
        SpiderClient::gSpiderObject = nullptr;
    }

    // The first value of the query on the application database; "" without a row.
    std::string Scalar(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(m_appDb, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
    // Waits (bounded against hangs) until the query answers want.
    bool WaitFor(const std::string& sql, const std::string& want) {
        for (int i = 0; i < 600; ++i) {
            if (Scalar(sql) == want)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // The end of the application log, for a failure's message.
    // The program's log as text.
    std::string LogText() {
        const std::string name = m_app.GetAppFileName().ToUtf8().GetString();
        std::ifstream in(m_folder.path() / "applog" / (name + ".log"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return ReadLogText(CStringA(text.str().c_str())).ToUtf8().GetString();
    }
    std::string LogTail() {
        std::string log = LogText();
        return log.size() > 12000 ? log.substr(log.size() - 12000) : log;
    }
    // Starts the program's application as the program starts it.
    void StartApplication() {
        ASSERT_EQ(m_app.InitInstance(), 1) << "start-up failed:\n" << LogTail();
        m_started = true;
    }
    // The same, then the start-up act instances ("InitActInstIDs") run and the application
    // database opened for the test's reads.
    void StartWithDatabase() {
        StartApplication();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &m_appDb), SQLITE_OK);
        ASSERT_EQ(m_app.HandleActInstIDs(m_app.GetAppSysParam(L"InitActInstIDs", L"").GetString(), nullptr,
                                         nullptr, nullptr),
                  1);
    }
    // Runs a shipped act instance with the arguments as the site grid would; its answer.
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

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    RoadApp m_app;
    bool m_started = false;
    sqlite3* m_appDb = nullptr;
};
