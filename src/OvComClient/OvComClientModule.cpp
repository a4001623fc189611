// The module's exports and its service objects.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/OvComClient.h"
#include "OvComClient/OvComClientExp.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActDealer.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/metadata/SysActMsg.h"
#include "OvComClient/metadata/SysAppCell.h"
#include "OvComClient/metadata/SysCard.h"
#include "OvComClient/metadata/SysCardField.h"
#include "OvComClient/metadata/SysDBGrid.h"
#include "OvComClient/metadata/SysDBGridField.h"
#include "OvComClient/metadata/SysLegend.h"
#include "OvComClient/metadata/SysMenuNode.h"
#include "OvComClient/metadata/SysReport.h"
#include "OvComClient/metadata/SysReportField.h"
#include "OvComClient/metadata/SysReportPage.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComClient/metadata/SysTableField.h"
#include "OvComClient/metadata/SysTimerDealer.h"
#include "OvComClient/services/OXFileTransClient.h"
#include "OvComClient/services/OXLanguagePackge.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "OvComClient/services/OXSQLClient.h"
#include "OvComClient/services/OXScriptParser.h"
#include "OvComClient/services/OvPowerClient.h"

#include <memory>

namespace {

// Objects at namespace scope in one source file are constructed in the order written and destroyed
// in reverse, so this one exists before the service objects below and outlives them.
COXModuleTrace g_moduleTrace(L"OvComClient");

// InitApplicationModule hands out the addresses of these seven objects, so they have static
// storage and are never deleted by hand.
COXSQLClient g_sqlClient;
COXSQLBuilder g_sqlBuilder;
COXClientObject g_clientObject;
COXLanguagePackge g_languagePackage;
COvPowerClient g_powerClient;
COXFileTransClient g_fileTransClient;
COvComClientExp g_actionObject;

// The module's classes by id, in registration order.
const struct {
    // The id is a contract with code elsewhere: RunActContextFrame creates its context with
    // CreateRuntimeObj(1020) and casts the result to ISysActInstContext, so 1020 must stay paired
    // with CSysActInstContext.
    int id;
    CRuntimeClass* runtimeClass;
} kClasses[] = {
    {1015, RUNTIME_CLASS(CSysAct)},
    {1017, RUNTIME_CLASS(CSysActInst)},
    {1016, RUNTIME_CLASS(CSysActMsg)},
    {1018, RUNTIME_CLASS(CSysActDealer)},
    {1020, RUNTIME_CLASS(CSysActInstContext)},
    {1031, RUNTIME_CLASS(CSysMenuNode)},
    {1022, RUNTIME_CLASS(CSysAppCell)},
    {1005, RUNTIME_CLASS(CSysTableField)},
    {1002, RUNTIME_CLASS(CSysLegend)},
    {1001, RUNTIME_CLASS(CSysResObject)},
    {1013, RUNTIME_CLASS(CSysDBGrid)},
    {1014, RUNTIME_CLASS(CSysDBGridField)},
    {1008, RUNTIME_CLASS(CSysCard)},
    {1009, RUNTIME_CLASS(CSysCardField)},
    {1010, RUNTIME_CLASS(CSysReport)},
    {1011, RUNTIME_CLASS(CSysReportPage)},
    {1012, RUNTIME_CLASS(CSysReportField)},
    {1035, RUNTIME_CLASS(CSysTimerDealer)},
};

}  // namespace

// Answers 1 when every registration ran, and 0 for a null application or when any step throws.
// Registrations made before the exception are not taken back.
extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    try {
        app->RegisterInterface(L"GUID_OVAPPSQLCLIENT", &g_sqlClient);
        app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &g_powerClient);
        // Runs when only the SQL and permission clients are registered. If it throws, the other
        // five interfaces, the classes and the script client are all skipped and the answer is 0.
        g_powerClient.ResetConnMethod();
        app->RegisterInterface(L"GUID_WHATSQLBUILDER", &g_sqlBuilder);
        app->RegisterInterface(L"GUID_OVAPPCOMMODULE", &g_clientObject);
        app->RegisterInterface(L"GUID_LANGUAGEPACKAGE", &g_languagePackage);
        app->RegisterInterface(L"GUID_FILETRANSCLIENT", &g_fileTransClient);
        app->RegisterInterface(L"GUID_OVCOMCLIENTMOD", &g_actionObject);
        for (const auto& entry : kClasses)
            app->RegisterRuntimeObj(entry.id, entry.runtimeClass);
        // The HTTP client of the script functions, from here to ApplicationExiting.
        if (!lua_tinker::GetScriptHttpClient())
            lua_tinker::SetScriptHttpClient(std::make_shared<CHttpClient>());
    } catch (...) {
        // The exception ends here and becomes a return code, so it does not leave the extern "C"
        // function.
        return 0;
    }
    return 1;
}

extern "C" int OnAfterAppLoadAllModule(IOXWinApp*, int) {
    return 1;
}

extern "C" int ApplicationExiting() {
    // Comes first, while the logon session and the script HTTP client are both still in place.
    g_actionObject.WaitForWorkers();
    try {
        // A null error pointer drops the failure text, and the result is ignored: neither a failed
        // logout nor an exception keeps the script client below from being stopped.
        g_powerClient.LogoutAppServer(nullptr);
    } catch (...) {
    }
    // A script on a thread of another module may still hold the client: its requests are
    // stopped, and the last holder destroys it.
    if (std::shared_ptr<CHttpClient> client = lua_tinker::GetScriptHttpClient()) {
        // The shared slot is emptied before the stop, so later callers of GetScriptHttpClient no
        // longer get this client; the local shared_ptr keeps it alive for the call below.
        lua_tinker::SetScriptHttpClient(nullptr);
        client->StopHttpClient();
    }
    return 1;
}
