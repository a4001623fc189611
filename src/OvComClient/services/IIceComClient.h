// IIceComClient: the client side of the remote-call transport, registered under
// "GUID_OVICECOMCLIENT" by the transport module (OvIceComMod) and found by GetICEClient; absent
// while no transport module is loaded.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"

class IIceComClient {
public:
    virtual ~IIceComClient();

    // Runs the action on the object the server registered under the service name and puts its
    // answer document into answer: a result, an error document, or empty text when the server did
    // not respond. Synchronous; reserved is 0.
    virtual int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
                       int reserved) = 0;
    // The reason of the last failed call; empty text when unknown.
    virtual CString GetLastErrorText() { return CString(); }
    // 1 while the server cannot be reached: from a call that found no server to the next answered one.
    virtual int IsServerAway() { return 0; }
};
