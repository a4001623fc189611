// The communication server's application object.
#include "OrvoComSvr/OrvoComSvrApp.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/services/IIceComServer.h"
#include "OvComServer/ISQLServer.h"

namespace {

constexpr const wchar_t* kServerModules[] = {L"OvAppDBAMod", L"OvComClient", L"OvComServer", L"OvSpiderSvr",
                                             L"OvIceComMod"};

}  // namespace

COrvoComSvrApp::COrvoComSvrApp() {
    for (const wchar_t* name : kServerModules)
        GetModuleList().Add(name);
}

int COrvoComSvrApp::LoadAppConfigParam() {
    int loaded = COXAppBase::LoadAppConfigParam();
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

CString COrvoComSvrApp::Endpoints() {
    IIceComServer* server = GetICEServer();
    return server ? server->GetEndpoints() : CString();
}

void COrvoComSvrApp::StopServer() {
    if (IIceComServer* server = GetICEServer())
        server->StopServer();
}
