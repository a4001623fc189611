// The configuration rows of a communication server that serves a database of the MariaDB test
// server on a port of 127.0.0.1, with "admin" as its administrator (for orvo_test::SeedConfig), and
// the server started with them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ComSvrProcess.h"
#include "common/ComSvrSeed.h"
#include "common/MariaDBSession.h"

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

}  // namespace orvo_test
