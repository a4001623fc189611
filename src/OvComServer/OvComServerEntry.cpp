// The module's exports, its service objects and its text cache.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComServer/FileTransServer.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvComServerExp.h"
#include "OvComServer/OvFTPICEServer.h"
#include "OvComServer/OvPowerServer.h"
#include "OvComServer/OvSQLICEServer.h"
#include "OvComServer/PowerICEServer.h"
#include "OvComServer/RemoteSessionTable.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvComServer");

COvAppSQLServer g_sqlServer;
COvPowerServer g_powerServer;
COvComServerExp g_comServerExp;
CFileTransServer g_fileTransServer;
COvSQLICEServer g_sqlIceServer;
COvFTPICEServer g_ftpIceServer;
CPowerICEServer g_powerIceServer;

CCriticalSection g_textLock;
COXObject g_texts GUARDED_BY(g_textLock);

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    try {
        app->RegisterInterface(L"GUID_OVAPPSQLSERVER", &g_sqlServer);
        app->RegisterInterface(L"GUID_SYSPOWERSERVER", &g_powerServer);
        app->RegisterInterface(L"GUID_OVCOMSERVERMOD", &g_comServerExp);
        app->RegisterInterface(L"GUID_FILETRANSSERVER", &g_fileTransServer);
        app->RegisterInterface(L"GUID_OVSQLICESERVER", &g_sqlIceServer);
        app->RegisterInterface(L"GUID_FILETRANSICESVR", &g_ftpIceServer);
        app->RegisterInterface(L"GUID_POWERICESERVER", &g_powerIceServer);
        app->RegisterInterface(L"GUID_REMOTESESSIONTABLE", &GetRemoteSessionTable());
    } catch (...) {
        return 0;
    }
    return 1;
}

extern "C" int OnAfterAppLoadAllModule(IOXWinApp*, int) {
    try {
        if (IPowerServer* power = GetPowerServer()) {
            power->EnablePower(GetAppSysParam(CString(L"ENABLEPOWER"), 0));
            power->EnableDataLog(GetAppSysParam(CString(L"ENABLEDATALOG"), 0));
        }
        // A client of the communication server reaches the application database through the
        // server: a local connection would make and upgrade an unused database file, sending the
        // upgrade's row copies to the server before any logon.
        if (GetAppUserParam(CString(L"AppDBConnMthd"), 0) != 0) {
            g_AppLogger.LogInfo(
                L"The application database is the communication server's; none is connected here");
            return 1;
        }
        ISQLServer* service = GetSQLServer();
        if (!service)
            return 0;
        CString error;
        return service->ConnectAppDatabase(&error) ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"OvComServer OnAfterAppLoadAllModule take place unknown error.");
        return 0;
    }
}

extern "C" int ApplicationExiting() {
    // The desks' beat ends before the connections go.
    GetRemoteSessionTable().CloseAllSessions();
    g_sqlServer.ReleaseAllConnections();
    return 1;
}

CString LoadModuleString(const wchar_t* id, const wchar_t* defaultText) {
    {
        ScopedLock<CCriticalSection> lock(g_textLock);
        CString cached;
        if (g_texts.Lookup(id, cached) && !cached.IsEmpty())
            return cached;
    }
    ILanguagePackage* package = GetLanguagePackage();
    if (!package)
        return CString(defaultText ? defaultText : L"");
    // The package is asked without the lock: it takes locks of its own.
    CString text;
    try {
        text = package->GetLanguageString(id, defaultText, L"APPDBAMODULE");
    } catch (...) {
        return CString(defaultText ? defaultText : L"");
    }
    ScopedLock<CCriticalSection> lock(g_textLock);
    CString cached;
    if (g_texts.Lookup(id, cached) && !cached.IsEmpty())
        return cached;  // another thread was first
    g_texts.SetAt(id, text);
    return text;
}
