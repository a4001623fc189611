// IIceComServer: the server side of the remote-call transport, registered under "GUID_OVICECOMSERVER" by the
// transport module (OvIceComMod) and found by GetICEServer; absent while no transport is loaded.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
// Every operation has a neutral body.
#pragma once

#include "OrvoPlatform/core/String.h"

class IIceComServer {
public:
    virtual ~IIceComServer();
    // 1 once the server listens; 0 with the cause in error (may be null).
    virtual int StartServer(CString* error) {
        (void)error;
        return 0;
    }
    // Stops accepting and waits for the running calls.
    virtual void StopServer() {}
    // The endpoints the server listens on; empty when stopped.
    virtual CString GetEndpoints() { return CString(); }
};
