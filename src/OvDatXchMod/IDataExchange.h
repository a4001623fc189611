// IDataExchange: the data-exchange service, registered under "GUID_OVDATAEXCHANGE" and found by
// GetDataExchange. Its actions are reached by name through ActInvoke.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"

class IDataExchange : public IActInvokeBase {
public:
    ~IDataExchange() override;
};
