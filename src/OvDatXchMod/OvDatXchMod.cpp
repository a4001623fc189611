// The module's entry: nothing registered yet.
#include "OvDatXchMod/OvDatXchMod.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvDatXchMod");

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp*, int) {
    return 1;
}
