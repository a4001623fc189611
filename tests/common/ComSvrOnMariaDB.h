// The configuration rows of a communication server that serves a database of the MariaDB test
// server on a port of 127.0.0.1, with "admin" as its administrator (for orvo_test::SeedConfig), and
// the server started with them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ComSvrProcess.h"
#include "common/ComSvrSeed.h"
#include "common/MariaDBSession.h"
#include "common/MariaDBTestServer.h"

namespace orvo_test {

inline std::string ComSvrOnMariaDBRows(int port, const TestServer& mysql, const std::string& database) {
    std::ostringstream rows;
    rows << "UPDATE SYSAPPPARAM SET PARAMVALUE='" << port
         << "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=0;"
         << "UPDATE SYSAPPPARAM SET PARAMVALUE='3' WHERE PARAMNAME='DatabaseType';"
         << "DELETE FROM SYSAPPPARAM WHERE PARAMNAME='RMTADMINUSERS';"
         << "INSERT INTO SYSAPPPARAM VALUES(189,'RMTADMINUSERS','admin',0,0,0,189,0,'');";
    int id = 190;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"DBHost", MariaDB::Narrow(mysql.host)},
                                                          {"DatabasePort", std::to_string(mysql.port)},
                                                          {"DatabaseName", database},
                                                          {"DBUserName", MariaDB::Narrow(mysql.user)},
                                                          {"DBUserPswd", MariaDB::Narrow(mysql.password)}}) {
        rows << "DELETE FROM SYSAPPPARAM WHERE PARAMNAME='" << name << "';"
             << "INSERT INTO SYSAPPPARAM VALUES(" << id << ",'" << name << "','" << value << "',1,0,101,"
             << id << ",0,'');";
        ++id;
    }
    return rows.str();
}

// Starts OrvoComSvr in serverFolder serving database on a free port of 127.0.0.1 (*port), "admin"
// logging on by adminPassword; a gtest failure when it cannot.
inline void StartComSvrOnMariaDB(std::unique_ptr<ComSvrProcess>& server,
                                 const std::filesystem::path& serverFolder, const TestServer& mysql,
                                 const std::string& database, const char* adminPassword, int* port) {
    server = std::make_unique<ComSvrProcess>(serverFolder);
    std::string error;
    ASSERT_TRUE(server->LinkModules(error)) << error;
    // A free port can be taken by another test's connection before the server binds it: then
    // another port.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        *port = FreePort();
        ASSERT_GT(*port, 0);
        ASSERT_TRUE(SeedConfig(serverFolder, "OrvoComSvr", ComSvrOnMariaDBRows(*port, mysql, database)));
        setenv("ORVO_ADMIN_PASSWORD", adminPassword, 1);
        started = server->Start();
        unsetenv("ORVO_ADMIN_PASSWORD");
        if (!started && server->Output().find("Address already in use") == std::string::npos)
            break;
    }
    ASSERT_TRUE(started) << server->Output();
}

// An empty database of its own on the MariaDB test server (the test database's name, the process id
// and suffix), dropped when this goes. Open skips the test without MariaDB; the caller returns on a
// skip or a fatal failure.
struct FreshMariaDBDatabase {
    TestServer mysql;
    MariaDB admin;
    std::string name;

    void Open(const char* suffix) {
        std::string reason;
        const int found = TestServer::Find(mysql, reason);
        if (found == 0)
            GTEST_SKIP() << reason;
        ASSERT_EQ(found, 1) << reason;
        const std::string home = MariaDB::Narrow(mysql.database);
        ASSERT_TRUE(admin.Connect(mysql, home));
        const std::string database = home + "_" + std::to_string(getpid()) + "_" + suffix;
        ASSERT_TRUE(admin.Run("DROP DATABASE IF EXISTS " + database));
        ASSERT_TRUE(admin.Run("CREATE DATABASE " + database + " CHARACTER SET utf8mb4"));
        name = database;
    }
    ~FreshMariaDBDatabase() {
        if (!name.empty())
            admin.Run("DROP DATABASE IF EXISTS " + name);
    }
};

}  // namespace orvo_test
