// The engines the connection tests run on: a SQLite file in a scratch folder and the MariaDB
// test server that scripts/test starts (ORVO_TEST_MYSQL=host:port:user:password:database), each
// reached through its own client library and through unixODBC (the SQLite3 and "MariaDB
// Unicode" drivers, as a connection of kind 1 with a stored ODBC connection string). The
// MariaDB rows skip only when the script says why the server is missing (ORVO_TEST_MYSQL_SKIP).
// Tables made on the shared server carry the process id, so that tests run in parallel.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/OXDBConnection.h"
#include "common/MariaDBTestServer.h"
#include "common/ScratchFolder.h"

enum class Engine { SQLite, MariaDB, SQLiteOdbc, MariaDBOdbc };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    switch (info.param) {
        case Engine::SQLite:
            return "SQLite";
        case Engine::MariaDB:
            return "MariaDB";
        case Engine::SQLiteOdbc:
            return "SQLiteOdbc";
        default:
            return "MariaDBOdbc";
    }
}

// The four engine rows of the engine-neutral cases.
inline auto AllEngines() {
    return ::testing::Values(Engine::SQLite, Engine::MariaDB, Engine::SQLiteOdbc, Engine::MariaDBOdbc);
}

class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (IsMySql()) {
            std::string reason;
            int found = TestServer::Find(m_server, reason);
            if (found == 0)
                GTEST_SKIP() << reason;
            ASSERT_EQ(found, 1) << reason;
        }
        m_db = Open();
        ASSERT_TRUE(m_db->IsConnected());
    }

    void TearDown() override {
        if (!m_db)
            return;
        if (IsMySql()) {
            for (const CString& table : m_tables)
                m_db->ExecuteSQL(L"DROP TABLE IF EXISTS " + table, nullptr, nullptr);
            if (!m_ownDatabase.IsEmpty())
                m_db->ExecuteSQL(L"DROP DATABASE IF EXISTS " + m_ownDatabase, nullptr, nullptr);
        }
        m_db.reset();
    }

    // The row's database is the MariaDB server (through either client).
    bool IsMySql() const { return GetParam() == Engine::MariaDB || GetParam() == Engine::MariaDBOdbc; }
    // The row goes through unixODBC.
    bool IsOdbc() const { return GetParam() == Engine::SQLiteOdbc || GetParam() == Engine::MariaDBOdbc; }

    // The settings of this row's database.
    DBCONNINFO Info() const {
        DBCONNINFO info;
        if (GetParam() == Engine::MariaDBOdbc) {
            info.DatabaseType = 1;
            info.UseConnectionStr = 1;
            info.DBConnectionStr.Format(
                L"DRIVER={MariaDB Unicode};SERVER=%s;PORT=%d;DATABASE=%s;UID=%s;PWD=%s;", m_server.host,
                m_server.port, m_ownDatabase.IsEmpty() ? m_server.database : m_ownDatabase, m_server.user,
                m_server.password);
        } else if (GetParam() == Engine::SQLiteOdbc) {
            info.DatabaseType = 1;
            info.UseConnectionStr = 1;
            info.DBConnectionStr = L"DRIVER=SQLite3;Database=" + (m_folder / L"test.db") + L";";
        } else if (IsMySql()) {
            info.DatabaseType = 3;
            info.DBHost = m_server.host;
            info.DatabasePort = m_server.port;
            info.DBUserName = m_server.user;
            info.DBUserPswd = m_server.password;
            info.DatabaseName = m_ownDatabase.IsEmpty() ? m_server.database : m_ownDatabase;
        } else {
            info.DatabaseType = 4;
            info.DBFilePath = m_folder / L"test.db";
        }
        return info;
    }

    // A new connection to this row's database, connected.
    std::unique_ptr<COXDBConnection> Open() const {
        auto db = std::make_unique<COXDBConnection>();
        db->SetConnInfo(Info());
        CString error;
        EXPECT_EQ(db->Connect(&error), 1) << error.ToUtf8().GetString();
        return db;
    }

    // A table name of this test (base, "_", the process id); dropped at the end on MariaDB.
    CString Table(const wchar_t* base) {
        CString name = CString(base) + L"_" + Pid();
        m_tables.push_back(name);
        return name;
    }

    // MariaDB: moves this test to a database of its own (the server's name, "_", the process
    // id) whose default character set is charset, dropped at the end; SQLite files are the test's
    // own already.
    void UseOwnDatabase(const wchar_t* charset = L"utf8mb4") {
        if (!IsMySql())
            return;
        m_ownDatabase = m_server.database + L"_" + Pid();
        Exec(L"DROP DATABASE IF EXISTS " + m_ownDatabase);
        Exec(L"CREATE DATABASE " + m_ownDatabase + L" CHARACTER SET " + charset);
        m_db = Open();
    }

    // A statement that must succeed.
    void Exec(const CString& sql) {
        CString error;
        ASSERT_EQ(m_db->ExecuteSQL(sql, &error, nullptr), 1)
            << sql.ToUtf8().GetString() << ": " << error.ToUtf8().GetString();
    }

    // The first column of the query's first row; empty text without a row.
    CString Scalar(const CString& sql, COXDBConnection* db = nullptr) {
        COXObject row;
        CString error;
        EXPECT_EQ((db ? db : m_db.get())->ReadRecord(sql, &row, &error), 1) << error.ToUtf8().GetString();
        CString value;
        row.ForEach([&value](const CString&, const CString& v) { value = v; });
        return value;
    }

    ScratchFolder m_folder;
    TestServer m_server;
    CString m_ownDatabase;
    std::unique_ptr<COXDBConnection> m_db;
    std::vector<CString> m_tables;
};

// Text for gtest messages.
inline std::string Utf8(const CString& text) {
    return text.ToUtf8().GetString();
}
