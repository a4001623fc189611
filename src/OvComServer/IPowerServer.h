// IPowerServer: the users, logon and permission service, registered under "GUID_SYSPOWERSERVER" and found
// by GetPowerServer.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IPowerServer {
public:
    virtual ~IPowerServer();
};
