// The module's export and its objects.
#include "OvSpiderSvr/OvSpiderSvr.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvSpiderSvr/OvSpiderServer.h"
#include "OvSpiderSvr/OvSpiderSvrExp.h"
#include "OvSpiderSvr/SpiderICEServer.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvSpiderSvr");

// These objects have static storage, so the addresses registered below stay valid for as long as
// the module is loaded.
COvSpiderServer g_spiderServer;
COvSpiderSvrExp g_spiderSvrExp;
CSpiderICEServer g_spiderIceServer;

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    // An exception must not cross the extern "C" boundary, so a throw from any registration
    // becomes the answer 0.
    try {
        app->RegisterInterface(L"GUID_OVSPIDERSERVER", &g_spiderServer);
        app->RegisterInterface(L"GUID_OVSPIDERSVRMOD", &g_spiderSvrExp);
        app->RegisterInterface(L"GUID_SPIDERICESERVER", &g_spiderIceServer);
    } catch (...) {
        return 0;
    }
    return 1;
}
