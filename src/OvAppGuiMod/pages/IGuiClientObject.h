// IGuiClientObject: the GUI module's service object, registered under "GUID_OVAPPGUIMODULE" and found by
// GetGuiClient.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IGuiClientObject {
public:
    virtual ~IGuiClientObject();
};
