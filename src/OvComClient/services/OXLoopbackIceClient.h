// COXLoopbackIceClient: the in-process remote-call transport. Invoke finds the object registered
// under the service name in the application's name registry and runs its IActInvokeBase::ActInvoke
// on the caller's thread with copies of the two texts; the answer comes back as a copy. A service
// that is not registered (or not invokable) answers empty text, as a server that did not respond.
// No module registers it; whoever wants it registers it under "GUID_OVICECOMCLIENT".
#pragma once

#include "OrvoPlatform/core/Object.h"
#include "OvComClient/services/IIceComClient.h"

class COXLoopbackIceClient : public CObject, public IIceComClient {
public:
    // 1 when a dispatcher answered (its answer may be empty), 0 when none was found.
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override;
};
