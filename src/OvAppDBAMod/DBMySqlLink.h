// The MariaDB client handle of a connection and its prepared statements. Internal to the module.
#pragma once

#include <mysql.h>

#include <memory>

#include "OvAppDBAMod/DBStatementCache.h"

struct MySqlStatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
using MySqlStatement = std::unique_ptr<MYSQL_STMT, MySqlStatementCloser>;

struct MySqlLink {
    MYSQL handle{};
    // mysql_init has run on handle (it must be closed).
    bool initialised = false;
    // mysql_real_connect succeeded on it.
    bool connected = false;
    // Prepared on handle; closed before it.
    DBStatementCache<MySqlStatement> statements;
};
