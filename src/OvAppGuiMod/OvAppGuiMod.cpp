// The module's entry: its class records, its service object and its window kinds' action names.
#include "OvAppGuiMod/OvAppGuiMod.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvAppGuiMod/lists/GridColorTheme.h"
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"
#include "OvAppGuiMod/pages/WindowActNames.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvAppGuiMod");

// The application is handed this object's address, so it has static storage and outlives the call
// that registers it.
COvAppGuiModExp g_guiModExp;

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    // Runs before the try block, so an exception from it would not be turned into 0.
    GridListCtrl::AddGridColorPresets();
    try {
        app->RegisterInterface(L"GUID_OVAPPGUIMODULE", &g_guiModExp);
        // A refusal here stops before the control classes, but the service object stays
        // registered.
        if (!WindowActNames::RegisterWindowActNames(app))
            return 0;
        for (const CommonControl::ControlKind& kind : CommonControl::ControlKinds())
            app->RegisterRuntimeObj(kind.classId, kind.runtimeClass);
    } catch (...) {
        return 0;
    }
    return 1;
}
