// COvAppSQLServer: the application database upgrade.
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComServer/OvAppSQLServer.h"

BOOL COvAppSQLServer::UpgradeAppDatabase(DBCONNINFO*, CString*) {
    return GetAppSysParam(CString(L"APPVERSION"), L"").IsEmpty() ? TRUE : FALSE;
}

BOOL COvAppSQLServer::UpgradeResTable(DBCONNINFO*, const wchar_t*, CString*) {
    return FALSE;
}

BOOL COvAppSQLServer::CreateResTable(DBCONNINFO*, const wchar_t*, int, CString*) {
    return FALSE;
}
