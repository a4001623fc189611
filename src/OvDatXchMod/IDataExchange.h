// IDataExchange: the data-exchange service, registered under "GUID_OVDATAEXCHANGE" and found by
// GetDataExchange.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IDataExchange {
public:
    virtual ~IDataExchange();
};
