// The MariaDB client handle of a connection. Internal to the module.
#pragma once

#include <mysql.h>

struct MySqlLink {
    MYSQL handle{};
    // mysql_init has run on handle (it must be closed).
    bool initialised = false;
    // mysql_real_connect succeeded on it.
    bool connected = false;
};
