// IComClientObject: the metadata object, registered under "GUID_OVAPPCOMMODULE" and found by GetClientObject.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IComClientObject {
public:
    virtual ~IComClientObject();
};
