// COXIceComServer: the server side of the remote-call transport over Ice, registered under
// "GUID_OVICECOMSERVER". StartServer makes the object adapter "OrvoComSvr" on the endpoints of
// the system parameters (or of UseSettings) with the gate under the identity "OrvoRemoteGate",
// and opens the session store of the application folder. Thread-safe.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Object.h"
#include "OvComClient/services/IIceComServer.h"

struct COXIceSettings;

class COXIceComServer : public CObject, public IIceComServer {
public:
    COXIceComServer();
    ~COXIceComServer() override;

    // 1 once the server listens (also when it already did); 0 with the cause in error (may be
    // null) when the settings, the TLS files, the port or the session store fail.
    int StartServer(CString* error) override;
    // Stops accepting, waits for the running calls and destroys the communicator. Idempotent.
    void StopServer() override;
    // The endpoints the server listens on ("tcp -h 127.0.0.1 -p 10860 ..."); empty when stopped.
    CString GetEndpoints() override;

    // Uses these settings at the next start instead of the system parameters.
    void UseSettings(const COXIceSettings& settings);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
