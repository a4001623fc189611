// The module's exports.
#include "OvDatXchMod/OvDatXchMod.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvDatXchMod/OvDatXchModExp.h"

namespace {

// Hands the service object to the application at start-up and, at exit, has it stop its exchange
// jobs and join their threads before answering.
COXModuleTrace g_moduleTrace(L"OvDatXchMod");

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    app->RegisterInterface(L"GUID_OVDATAEXCHANGE", GetDatXchModExp());
    return 1;
}

extern "C" int ApplicationExiting() {
    GetDatXchModExp()->WaitForJobs(1);
    return 1;
}
