// The shipped configuration for a communication server or a client of it, made in a test's
// folder, and a free port on 127.0.0.1.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoPlatform/core/String.h"

namespace orvo_test {

inline bool Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (status != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (message ? message : "");
    sqlite3_free(message);
    return status == SQLITE_OK;
}

// Makes the configuration database "<folder>/config/<name>.dll" from the shipped scripts copied
// into the folder, then runs the statements on it.
inline bool SeedConfig(const std::filesystem::path& folder, const std::string& name,
                       const std::string& statements) {
    const char* modules = std::getenv("ORVO_MODULE_DIR");
    if (!modules)
        return false;
    std::error_code failed;
    std::filesystem::create_directories(folder / "config", failed);
    std::filesystem::copy(std::filesystem::path(modules) / "config" / "cfgdb", folder / "config" / "cfgdb",
                          std::filesystem::copy_options::recursive, failed);
    if (failed)
        return false;
    const std::string file = (folder / "config" / (name + ".dll")).string();
    CString error;
    if (!COXConfigSeeder::EnsureConfigDatabase(
            CString::FromUtf8(file).GetString(),
            CString::FromUtf8((folder / "config" / "cfgdb").string()).GetString(), &error)) {
        ADD_FAILURE() << error.ToUtf8().GetString();
        return false;
    }
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK && Exec(db, statements);
    sqlite3_close(db);
    return ok;
}

// A port on 127.0.0.1 free at the moment of asking.
inline int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

}  // namespace orvo_test
