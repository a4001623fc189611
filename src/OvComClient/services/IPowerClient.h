// IPowerClient: the permission and logon client, registered under "GUID_SYSPOWERCLIENT" and found by
// GetPowerClient.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IPowerClient {
public:
    virtual ~IPowerClient();
};
