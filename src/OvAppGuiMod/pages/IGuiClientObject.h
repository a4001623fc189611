// IGuiClientObject: the GUI module's service object, registered under "GUID_OVAPPGUIMODULE" and found by
// GetGuiClient. Its actions ("CallPropEditList", "CallCreateWndContainer" ...) run through ActInvoke;
// a name it does not serve answers empty text.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OvAppDBAMod/DBConnInfo.h"

class IGuiClientObject : public IActInvokeBase {
public:
    ~IGuiClientObject() override;

    // The connection dialog over settings (with an initialise button when showInitButton is
    // nonzero); 1 when the user accepted the edited settings, 0 when cancelled. Without windows:
    // 0.
    virtual int EditDBConnectInfo(DBCONNINFO* settings, int showInitButton, const wchar_t* caption) {
        (void)settings, (void)showInitButton, (void)caption;
        return 0;
    }
};
