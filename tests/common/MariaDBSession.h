// A session of the test's own on the MariaDB test server (the client library itself, not the
// program's connection): databases made and dropped, rows read back as the server holds them.
// Link libmariadb. Thread safety: one thread at a time.
#pragma once

#include <gtest/gtest.h>
#include <mysql.h>

#include <string>

#include "common/MariaDBTestServer.h"

class MariaDB {
public:
    MariaDB() = default;
    MariaDB(const MariaDB&) = delete;
    MariaDB& operator=(const MariaDB&) = delete;
    ~MariaDB() {
        if (m_db)
            mysql_close(m_db);
    }
    bool Connect(const TestServer& server, const std::string& database) {
        if (m_db)
            mysql_close(m_db);  // connected again: the earlier handle goes
        m_db = mysql_init(nullptr);
        return m_db && mysql_real_connect(m_db, Narrow(server.host).c_str(), Narrow(server.user).c_str(),
                                          Narrow(server.password).c_str(),
                                          database.empty() ? nullptr : database.c_str(),
                                          static_cast<unsigned>(server.port), nullptr, 0) != nullptr;
    }
    bool Run(const std::string& sql) {
        if (mysql_query(m_db, sql.c_str()) != 0) {
            ADD_FAILURE() << sql << ": " << mysql_error(m_db);
            return false;
        }
        if (MYSQL_RES* rows = mysql_store_result(m_db))
            mysql_free_result(rows);
        return true;
    }
    // The first value of the first row; "" without one or on failure.
    std::string Scalar(const std::string& sql) {
        if (mysql_query(m_db, sql.c_str()) != 0)
            return "";
        std::string value;
        if (MYSQL_RES* rows = mysql_store_result(m_db)) {
            if (MYSQL_ROW row = mysql_fetch_row(rows); row && row[0])
                value = row[0];
            mysql_free_result(rows);
        }
        return value;
    }
    static std::string Narrow(const CString& text) { return text.ToUtf8().GetString(); }

private:
    MYSQL* m_db = nullptr;
};
