// COXOdbcConnString: the ODBC connection text of the engine kinds reached through unixODBC
// (0 Access, 1 SQL Server, 2 Oracle, 5 Sybase). Driver names are the system parameters
// "ODBCDRIVER_ACCESS", "ODBCDRIVER_SQLSERVER", "ODBCDRIVER_ORACLE" and "ODBCDRIVER_SYBASE".
// A value holding ";", "{", "}" or "=", or beginning or ending with a blank, is written in braces
// with every "}" doubled, so that no setting can end its value and add keys of its own; driver
// names are always braced.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBConnInfo.h"

class COXOdbcConnString {
public:
    // The connection text of info into text: 1, or 0 with the failure text in error (an Access
    // settings without a path, a stored OLE DB string; no text for a kind without one).
    static int Build(const DBCONNINFO& info, CString& text, CString* error);
    // value as one connection-text value, braced when it must be.
    static CString Value(const CString& value);
    // The value of key (any case) in a connection text, braces removed; empty when missing.
    static CString KeyValue(const CString& text, const wchar_t* key);
    // The driver name of the engine kind: its system parameter or the default.
    static CString DriverName(int kind);
};
