// IDataAccessor: a data accessor over one database connection. The application registers one for the
// configuration database under "GUID_APPCFGACCESSOR" and one for the user-data database under
// "GUID_USERDATAACCESSOR"; GetConfigAccessor and GetUserDataAccessor find them.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IDataAccessor {
public:
    virtual ~IDataAccessor();
};
