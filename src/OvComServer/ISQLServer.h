// ISQLServer: the application SQL service, registered under "GUID_OVAPPSQLSERVER" and found by
// GetSQLServer.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class ISQLServer {
public:
    virtual ~ISQLServer();
};
