// The communication server's application object.
#include "OrvoComSvr/OrvoComSvrApp.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "OrvoAppLib/OXFirstStartPassword.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/services/IIceComServer.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/ISQLServer.h"

namespace {

constexpr const wchar_t* kServerModules[] = {L"OvAppDBAMod", L"OvComClient", L"OvComServer", L"OvSpiderSvr",
                                             L"OvIceComMod"};

// A log over this size at a start moves aside; the moved ones kept besides the current one.
constexpr std::uintmax_t kLogRotateBytes = 8u << 20;
constexpr int kLogsKept = 4;

// "<file>.1" takes the file when it is over the bound, the older ones move one up and the last
// goes.
void RotateIfOver(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size < kLogRotateBytes)
        return;
    auto numbered = [&file](int n) {
        std::filesystem::path moved = file;
        moved += "." + std::to_string(n);
        return moved;
    };
    std::filesystem::remove(numbered(kLogsKept), error);
    for (int n = kLogsKept - 1; n >= 1; --n)
        std::filesystem::rename(numbered(n), numbered(n + 1), error);
    std::filesystem::rename(file, numbered(1), error);
}

}  // namespace

COrvoComSvrApp::COrvoComSvrApp() {
    // The rows of the group AppDB are the server's settings: an old ini file must not rewrite them.
    m_storeParamsInUse = false;
    for (const wchar_t* name : kServerModules)
        GetModuleList().Add(name);
}

int COrvoComSvrApp::StartAppAmLogFile() {
    // Earlier runs' lines stay (a killed server's last lines above all): the logs are appended to,
    // and one grown over the bound moves aside at the start.
    const CString folder = PathCombine(m_strAppPath, L"applog");
    for (const wchar_t* extension : {L".log", L".sql"})
        RotateIfOver(ToFsPath(PathCombine(folder, m_strAppName + extension)));
    g_AppLogger.SetLogFilePath(folder);
    g_AppLogger.SetLogFileName(m_strAppName);
    g_AppLogger.SetLogFileExt(L".log");
    g_AppLogger.SetLogLevel(2);
    g_SQLLogger.SetLogFilePath(folder);
    g_SQLLogger.SetLogFileName(m_strAppName);
    g_SQLLogger.SetLogFileExt(L".sql");
    g_SQLLogger.SetLogLevel(2);
    return 1;
}

int COrvoComSvrApp::LoadAppConfigParam() {
    int loaded = COXAppBase::LoadAppConfigParam();
    // The application database's settings are the rows of the group AppDB, as the set-up puts them
    // there after the first start: the ini file that start wrote must not hide them.
    if (ISQLClient* client = GetSQLClient()) {
        COXRecordSet rows;
        CString error;
        if (client->ReadQueryRecords(L"SELECT PARAMNAME,PARAMVALUE FROM SYSAPPPARAM WHERE PARAMTYPE=1 AND "
                                     L"GROUPFLAG=0 AND PARENTID=101 ORDER BY PARAMORDER",
                                     &rows, 0, &error)) {
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                CString name = row->GetValue(L"PARAMNAME");
                if (!name.IsEmpty())
                    SetAppUserParam(name.GetString(), row->GetValue(L"PARAMVALUE").GetString());
            }
        } else {
            g_AppLogger.LogError(L"Read the application database's settings failed:%s", error);
        }
    }
    // The server serves the database in process.
    SetAppUserParam(L"AppDBConnMthd", L"0");
    return loaded;
}

int COrvoComSvrApp::Start(CString& error) {
    SetAppUserParam(L"AppDBConnMthd", L"0");
    if (!InitInstance()) {
        error = L"start-up failed (see the application log in applog)";
        return 0;
    }
    ISQLServer* database = GetSQLServer();
    if (!database || database->GetConnDatabaseType(0) < 0) {
        error = L"cannot connect the application database (see the application log in applog)";
        return 0;
    }
    if (!SeedUsers(error))
        return 0;
    RunServerStartActs();
    IIceComServer* server = GetICEServer();
    if (!server) {
        error = L"the transport module OvIceComMod is not loaded";
        return 0;
    }
    CString cause;
    if (!server->StartServer(&cause)) {
        error = L"cannot start the remote server: " + cause;
        return 0;
    }
    return 1;
}

int COrvoComSvrApp::SeedUsers(CString& error) {
    ISQLClient* client = GetSQLClient();
    // A configuration without the permission tables (made by hand, not from the shipped scripts)
    // has nobody to copy.
    if (!client || !client->IsHasTable(L"SYSUSER", 0, nullptr))
        return 1;
    CString cause;
    if (!COXFirstStartPassword::EnsurePasswords(client, GetGuiHost(), 0, &cause)) {
        error = cause;
        return 0;
    }
    IPowerClient* power = GetPowerClient();
    if (!power || !power->UpgradeAppDBPower(&cause)) {
        error = L"cannot copy the users, roles and permissions into the application database: " + cause;
        return 0;
    }
    return 1;
}

void COrvoComSvrApp::RunServerStartActs() {
    IComClientObject* metadata = GetClientObject();
    if (!metadata)
        return;
    CStringArray ids;
    COXStringHelper::Split(GetAppSysParam(L"InitActInstIDs", L""), L",", ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        const int id = COXStringHelper::ParseINT(ids[i]);
        ISysActInst* actInst = id > 0 ? metadata->GetSysActInst(id) : nullptr;
        ISysAct* act = actInst ? actInst->GetSysAct() : nullptr;
        const CString target = act ? act->GetInterfaceName() : CString();
        // The client's windows and the gathering module are not here: their acts are the clients'.
        if (target.IsEmpty() || !QueryInterface(target)) {
            g_AppLogger.LogDebug(L"OrvoComSvr: start act instance %d skipped (not a server module's)", id);
            continue;
        }
        COXObject args;
        ActInvoke(id, BuildCurrentContext(&args, actInst, nullptr, nullptr).GetString());
        g_AppLogger.LogInfo(L"OrvoComSvr: start act instance %d run", id);
    }
}

CString COrvoComSvrApp::Endpoints() {
    IIceComServer* server = GetICEServer();
    return server ? server->GetEndpoints() : CString();
}

void COrvoComSvrApp::StopServer() {
    if (IIceComServer* server = GetICEServer())
        server->StopServer();
}
