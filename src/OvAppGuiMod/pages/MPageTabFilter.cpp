// The tab page filter of the multi-page windows.
#include "OvAppGuiMod/pages/MPageTabFilter.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/services/IPowerClient.h"

namespace MultTabPage {

bool IsTabPageShown(ISysTabPage* page, COXObject* macroValues) {
    if (!page)
        return false;
    IOXWinApp* app = GetAppInterface();
    COXObject* runtime = app ? app->GetAppRunTimeParams() : nullptr;
    // A PowerID of 0 or less asks for no right. Above that, a page stays hidden when there is no
    // power client to ask, just as when the right is refused.
    if (page->GetPowerID() > 0) {
        IPowerClient* power = GetPowerClient();
        if (!power || !power->CheckPower(page->GetPowerID(), runtime))
            return false;
    }
    CString express = page->GetLoadExpress();
    if (!express.IsEmpty()) {
        // Macros go in before the evaluation, which reads the run-time parameters itself. A result
        // other than exactly 1 hides the page.
        COXStringHelper::ReplaceParam(express, macroValues, CString());
        if (COXStringHelper::CalcBOOLExpress(express, runtime) != 1)
            return false;
    }
    return true;
}

}  // namespace MultTabPage
