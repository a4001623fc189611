// The module's entry: nothing registered yet.
#include "OvAppGuiMod/OvAppGuiMod.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvAppGuiMod");

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp*, int) {
    return 1;
}
