// The module's exports and its service objects.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/OvComClient.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComClient/metadata/SysTableField.h"
#include "OvComClient/services/OXFileTransClient.h"
#include "OvComClient/services/OXLanguagePackge.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComClient/services/OXScriptParser.h"
#include "OvComClient/services/OvPowerClient.h"

#include <memory>

namespace {

// Ties the module's static service objects to the application. InitApplicationModule hands out
// plain pointers to them, so they must stay alive as long as the application may call them, and
// registers classes by number. The script HTTP client has a shorter life: it is made at start-up,
// lent to the script functions as a raw pointer and withdrawn in ApplicationExiting.
COXModuleTrace g_moduleTrace(L"OvComClient");

COXSQLClient g_sqlClient;
COXSQLBuilder g_sqlBuilder;
COXClientObject g_clientObject;
COXLanguagePackge g_languagePackage;
COvPowerClient g_powerClient;
COXFileTransClient g_fileTransClient;
// The HTTP client of the script functions, from InitApplicationModule to ApplicationExiting.
std::unique_ptr<CHttpClient> g_scriptHttpClient;

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    try {
        app->RegisterInterface(L"GUID_OVAPPSQLCLIENT", &g_sqlClient);
        app->RegisterInterface(L"GUID_WHATSQLBUILDER", &g_sqlBuilder);
        app->RegisterInterface(L"GUID_OVAPPCOMMODULE", &g_clientObject);
        app->RegisterInterface(L"GUID_LANGUAGEPACKAGE", &g_languagePackage);
        app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &g_powerClient);
        app->RegisterInterface(L"GUID_FILETRANSCLIENT", &g_fileTransClient);
        app->RegisterRuntimeObj(1005, RUNTIME_CLASS(CSysTableField));
        app->RegisterRuntimeObj(1001, RUNTIME_CLASS(CSysResObject));
        // A repeated call keeps the existing client, so the pointer already lent to the script
        // functions stays valid.
        if (!g_scriptHttpClient) {
            g_scriptHttpClient = std::make_unique<CHttpClient>();
            lua_tinker::SetScriptHttpClient(g_scriptHttpClient.get());
        }
    } catch (...) {
        // No exception may leave through the C interface, so a failure becomes 0.
        return 0;
    }
    return 1;
}

extern "C" int OnAfterAppLoadAllModule(IOXWinApp*, int) {
    return 1;
}

extern "C" int ApplicationExiting() {
    try {
        // Caught on its own, so that a failing logout does not keep the HTTP client below from
        // being shut down.
        g_powerClient.LogoutAppServer(nullptr);
    } catch (...) {
    }
    // Withdrawn before the client is destroyed, otherwise the script functions would be left with
    // a dangling pointer.
    lua_tinker::SetScriptHttpClient(nullptr);
    if (g_scriptHttpClient) {
        g_scriptHttpClient->ShutdownHttpClient();
        g_scriptHttpClient.reset();
    }
    return 1;
}
