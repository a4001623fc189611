// DBCONNINFO: where and how to reach one database. A value: copying copies every field. A new
// record holds 0 in every number and empty text in every string.
#pragma once

#include "OrvoPlatform/core/String.h"

struct DBCONNINFO {
    // Engine kind: 0 Access, 1 SQL Server, 2 Oracle, 3 MySQL, 4 SQLite, 5 Sybase ASE,
    // 6 remote web database.
    int DatabaseType = 0;
    // Address of the remote web database (kind 6 only).
    CString DBConnectURL;
    // Nonzero: the provider kinds open DBConnectionStr unchanged.
    int UseConnectionStr = 0;
    // Database file (Access and SQLite); a relative path is taken from the program folder.
    CString DBFilePath;
    CString DBConnectionStr;
    // Server name or data source.
    CString DBHost;
    // Server port (MySQL and Sybase).
    int DatabasePort = 0;
    CString DatabaseName;
    CString DBUserName;
    // Log-on password, plain text in memory; never written to a log.
    CString DBUserPswd;
    // Client character set (MySQL and Sybase); empty for the default.
    CString DBCharset;
};
