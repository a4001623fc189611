// The module's exports and its service objects.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvComClient/OvComClient.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComClient/metadata/SysTableField.h"
#include "OvComClient/services/OXLanguagePackge.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "OvComClient/services/OXSQLClient.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvComClient");

COXSQLClient g_sqlClient;
COXSQLBuilder g_sqlBuilder;
COXLanguagePackge g_languagePackage;

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    try {
        app->RegisterInterface(L"GUID_OVAPPSQLCLIENT", &g_sqlClient);
        app->RegisterInterface(L"GUID_WHATSQLBUILDER", &g_sqlBuilder);
        app->RegisterInterface(L"GUID_LANGUAGEPACKAGE", &g_languagePackage);
        app->RegisterRuntimeObj(1005, RUNTIME_CLASS(CSysTableField));
        app->RegisterRuntimeObj(1001, RUNTIME_CLASS(CSysResObject));
    } catch (...) {
        return 0;
    }
    return 1;
}

extern "C" int OnAfterAppLoadAllModule(IOXWinApp*, int) {
    return 1;
}

extern "C" int ApplicationExiting() {
    return 1;
}
