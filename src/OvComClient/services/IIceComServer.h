// IIceComServer: the server side of the remote-call transport, registered under "GUID_OVICECOMSERVER" by the
// transport and found by GetICEServer; absent while no transport is installed.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IIceComServer {
public:
    virtual ~IIceComServer();
};
