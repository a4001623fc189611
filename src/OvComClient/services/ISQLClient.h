// ISQLClient: the SQL client, registered under "GUID_OVAPPSQLCLIENT" and found by GetSQLClient.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class ISQLClient {
public:
    virtual ~ISQLClient();
};
