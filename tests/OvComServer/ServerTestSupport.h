// The world of an SQL service test: an application object whose folder is a scratch folder, the
// database module and the client module loaded as start-up loads them (the connection class, the
// SQL client, the language package), a configuration and a user-data accessor over SQLite files,
// and a service of the test's own, registered under "GUID_OVAPPSQLSERVER".
//
// The application database is a SQLite file of the scratch folder or, on the MariaDB rows, a
// database of the test's own on the test server (named after the server's database, "_", the
// process id and a counter), dropped at the end; on the Web rows the remote web database, served
// on 127.0.0.1 from a SQLite file of the scratch folder. The MariaDB rows skip only when the test script
// says why the server is missing.
#pragma once

#include <atomic>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvComServer/OvAppSQLServer.h"
#include "common/MariaDBTestServer.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"
#include "common/TestModules.h"
#include "common/WebDatabaseServer.h"

// Web: the remote web database (kind 6, no transactions), a loopback server over a SQLite file.
enum class Engine { SQLite, MariaDB, Web };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : info.param == Engine::MariaDB ? "MariaDB" : "Web";
}

inline std::string Utf8(const CString& text) {
    return text.ToUtf8().GetString();
}

// Texts in test messages as UTF-8.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << Utf8(text) << '"';
}

// An export of that module itself (several modules export the same names).
template <class Function>
Function ModuleExport(void* module, const char* name) {
    return module ? reinterpret_cast<Function>(dlsym(module, name)) : nullptr;
}

// The service with a record of the columns its upgrade altered.
class RecordingSQLServer : public COvAppSQLServer {
public:
    int AlterTableField(const wchar_t* table, const wchar_t* oldField, const wchar_t* newField, int fieldType,
                        int fieldLen, int position, CString* error) override {
        altered.push_back(newField);
        return COvAppSQLServer::AlterTableField(table, oldField, newField, fieldType, fieldLen, position,
                                                error);
    }
    using COvAppSQLServer::ReadQueryRecords;
    // The reads with bound values, of records and of streamed rows.
    int ReadQueryRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* out, int position,
                         CString* error) override {
        ++boundReads;
        if (failBoundRead && failBoundRead(sql)) {
            if (error)
                *error = L"injected read failure";
            return 0;
        }
        return COvAppSQLServer::ReadQueryRecords(sql, values, out, position, error);
    }
    int ReadQueryRows(const wchar_t* sql, const CStringArray& values, IDbRowSink& sink, int position,
                      CString* error) override {
        ++boundReads;
        if (failBoundRead && failBoundRead(sql)) {
            if (error)
                *error = L"injected read failure";
            return 0;
        }
        return COvAppSQLServer::ReadQueryRows(sql, values, sink, position, error);
    }
    std::vector<CString> altered;
    std::atomic<int> boundReads{0};
    // A bound read (of records or streamed rows) of a statement it answers true for fails.
    std::function<bool(const wchar_t* sql)> failBoundRead;
};

// Runs each body on a thread of its own and waits for all of them up to the limit. A thread still
// running then means a hang (a lock never freed): the program ends with a failure, since the
// threads still use the test's objects.
inline void RunThreadsWithin(std::vector<std::function<void()>> bodies, std::chrono::seconds limit) {
    std::vector<std::thread> threads;
    std::vector<std::future<void>> done;
    for (std::function<void()>& body : bodies) {
        std::packaged_task<void()> task(std::move(body));
        done.push_back(task.get_future());
        threads.emplace_back(std::move(task));
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (std::future<void>& each : done) {
        if (each.wait_until(deadline) != std::future_status::ready) {
            ADD_FAILURE() << "threads still running after " << limit.count() << " s";
            std::fprintf(stderr, "threads still running after %lld s\n",
                         static_cast<long long>(limit.count()));
            std::_Exit(1);
        }
    }
    for (std::thread& thread : threads)
        thread.join();
}

using InitModuleFunc = int (*)(IOXWinApp*, int);
using ExitModuleFunc = int (*)();

// The application object, keeping the act instances handed to the main window.
class ServerTestApp : public COXAppBase {
public:
    void PostMDIMainFrameHandle(const wchar_t* actInstIds, COXObject*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_posted.push_back(CString(actInstIds ? actInstIds : L""));
    }
    std::vector<CString> Posted() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posted;
    }

private:
    std::mutex m_lock;
    std::vector<CString> m_posted;
};

class ServerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        for (const char* file : {"OvAppDBAMod.so", "OvComClient.so"}) {
            void* module = OpenModule(file);
            ASSERT_NE(module, nullptr) << "ORVO_MODULE_DIR must name the folder of " << file;
            m_modules.push_back(module);
            auto init = ModuleExport<InitModuleFunc>(module, "InitApplicationModule");
            ASSERT_NE(init, nullptr);
            ASSERT_EQ(init(&app, 0), 1);
        }
        config = OpenAccessor(L"config.db");
        userData = OpenAccessor(L"user.dat");
        ASSERT_TRUE(config && userData);
        app.RegisterInterface(L"GUID_APPCFGACCESSOR", dynamic_cast<CObject*>(config));
        app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(userData));
        app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &service);
    }
    void TearDown() override {
        service.ReleaseAllConnections();
        for (const CString& database : m_ownDatabases)
            RunOn(ServerInfo(m_server.database), L"DROP DATABASE IF EXISTS " + database);
        ResetServiceCaches();
        if (config)
            config->Release();
        if (userData)
            userData->Release();
        for (void* module : m_modules)
            dlclose(module);
    }

    // A connected accessor over a SQLite file of the scratch folder.
    IDataAccessor* OpenAccessor(const wchar_t* file) { return OpenSQLiteAccessor(app, m_folder / file); }

    // A statement on a connection of its own; the engine's text on failure.
    CString RunOn(const DBCONNINFO& info, const CString& sql) {
        auto* connection = dynamic_cast<IDbConnection*>(app.CreateRuntimeObj(1037));
        if (!connection)
            return L"no connection class";
        connection->SetConnInfo(info);
        CString error;
        int ok = connection->ExecuteSQL(sql, &error, nullptr);
        connection->Release();
        return ok ? CString() : (error.IsEmpty() ? CString(L"failed") : error);
    }

    // The settings of a SQLite file of the scratch folder.
    DBCONNINFO SQLiteInfo(const wchar_t* file = L"app.db") {
        DBCONNINFO info;
        info.DatabaseType = 4;
        info.DBFilePath = m_folder / file;
        return info;
    }

    DBCONNINFO ServerInfo(const CString& database) const {
        DBCONNINFO info;
        info.DatabaseType = 3;
        info.DBHost = m_server.host;
        info.DatabasePort = m_server.port;
        info.DBUserName = m_server.user;
        info.DBUserPswd = m_server.password;
        info.DatabaseName = database;
        return info;
    }

    // The settings of the test server's own database: 1; 0 when there is no server (the reason in
    // reason), -1 a failure.
    int SharedServerInfo(DBCONNINFO& info, std::string& reason) {
        int found = TestServer::Find(m_server, reason);
        if (found == 1)
            info = ServerInfo(m_server.database);
        return found;
    }

    // The settings of a fresh application database on the engine: 1; 0 to skip (the reason in
    // reason), -1 a failure (recorded).
    int FreshDatabase(Engine engine, DBCONNINFO& info, std::string& reason) {
        if (engine == Engine::Web) {
            CString file;
            file.Format(L"web%d.db", ++m_counter);
            m_web = std::make_unique<WebDatabaseServer>(m_folder / file.GetString());
            info = DBCONNINFO();
            info.DatabaseType = 6;
            info.DBConnectURL = m_web->Url();
            return 1;
        }
        if (engine == Engine::SQLite) {
            CString file;
            file.Format(L"app%d.db", ++m_counter);
            info = SQLiteInfo(file);
            return 1;
        }
        int found = TestServer::Find(m_server, reason);
        if (found != 1) {
            if (found < 0)
                ADD_FAILURE() << reason;
            return found;
        }
        CString database;
        database.Format(L"%s_%s_%d", m_server.database.GetString(), Pid().GetString(), ++m_counter);
        CString error = RunOn(ServerInfo(m_server.database), L"DROP DATABASE IF EXISTS " + database);
        if (error.IsEmpty())
            error = RunOn(ServerInfo(m_server.database),
                          L"CREATE DATABASE " + database + L" CHARACTER SET utf8mb4");
        if (!error.IsEmpty()) {
            ADD_FAILURE() << "cannot create " << Utf8(database) << ": " << Utf8(error);
            return -1;
        }
        m_ownDatabases.push_back(database);
        info = ServerInfo(database);
        return 1;
    }

    // The settings as the user parameters that LoadAppDBConnInfo reads.
    void StoreUserParams(const DBCONNINFO& info) {
        auto number = [](int value) {
            CString text;
            text.Format(L"%d", value);
            return text;
        };
        app.SetAppUserParam(L"DatabaseType", number(info.DatabaseType));
        app.SetAppUserParam(L"UseConnectionStr", number(info.UseConnectionStr));
        app.SetAppUserParam(L"DBConnectionStr", info.DBConnectionStr);
        app.SetAppUserParam(L"DBFilePath", info.DBFilePath);
        app.SetAppUserParam(L"DBHost", info.DBHost);
        app.SetAppUserParam(L"DatabaseName", info.DatabaseName);
        app.SetAppUserParam(L"DatabasePort", number(info.DatabasePort));
        app.SetAppUserParam(L"DBUserName", info.DBUserName);
        app.SetAppUserParam(L"DBUserPswd", info.DBUserPswd);
        app.SetAppUserParam(L"DBCharset", info.DBCharset);
    }

    void SetSysParam(const wchar_t* name, const wchar_t* value) { app.GetAppSysParams()->SetAt(name, value); }

    // The first value of the query's first row through the service; empty text without a row.
    CString Scalar(const CString& sql) {
        COXObject row;
        CString error;
        EXPECT_EQ(service.ReadQueryRecord(sql, &row, -1, &error), 1) << Utf8(sql) << ": " << Utf8(error);
        CString value;
        row.ForEach([&value](const CString&, const CString& v) { value = v; });
        return value;
    }

    // A statement through the service that must succeed.
    void Exec(const CString& sql) {
        CString error;
        ASSERT_EQ(service.ExecuteSQL(sql, -1, &error, nullptr), 1) << Utf8(sql) << ": " << Utf8(error);
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    ServerTestApp app;
    IDataAccessor* config = nullptr;
    IDataAccessor* userData = nullptr;
    RecordingSQLServer service;

private:
    std::vector<void*> m_modules;
    std::unique_ptr<WebDatabaseServer> m_web;
    TestServer m_server;
    std::vector<CString> m_ownDatabases;
    int m_counter = 0;
};

// A service test on each engine; SetUp gives the service a fresh application database.
class ServerEngineTest : public ServerWorld, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        ServerWorld::SetUp();
        if (HasFatalFailure())
            return;
        std::string reason;
        int fresh = FreshDatabase(GetParam(), info, reason);
        if (fresh == 0)
            GTEST_SKIP() << reason;
        ASSERT_EQ(fresh, 1);
        service.SetAppDBConnInfo(0, &info);
    }

    bool IsMySql() const { return GetParam() == Engine::MariaDB; }

    DBCONNINFO info;
};
