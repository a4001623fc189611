// The in-process remote-call transport.
#include "OvComClient/services/OXLoopbackIceClient.h"

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"

// Empties the answer first, so a failed lookup never leaves an older reply behind, then finds the
// service by name and calls it directly; the result 0 tells a missing dispatcher from an empty
// reply.
int COXLoopbackIceClient::Invoke(CString& answer, const wchar_t* service, const wchar_t* action,
                                 const wchar_t* params, int) {
    answer.Empty();
    IOXWinApp* app = GetAppInterface();
    if (!app || !service)
        return 0;
    auto* dispatcher = dynamic_cast<IActInvokeBase*>(app->QueryInterface(service));
    if (!dispatcher)
        return 0;
    // Null texts reach the dispatcher as empty ones.
    const CString actionCopy(action ? action : L"");
    const CString paramsCopy(params ? params : L"");
    CString reply = dispatcher->ActInvoke(actionCopy.GetString(), paramsCopy.GetString());
    answer = CString(reply.GetString());
    return 1;
}
