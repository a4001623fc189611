// COvAppSQLServer: record ids from SYSDBFLOWID, in blocks.
#include "OvComServer/OvAppSQLServer.h"

int COvAppSQLServer::GetNextRecordID(const wchar_t*, const wchar_t*, CString*, int) {
    return -1;
}
