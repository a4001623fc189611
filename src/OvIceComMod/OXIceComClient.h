// COXIceComClient: the client side of the remote-call transport over Ice, registered under
// "GUID_OVICECOMCLIENT". The communicator and the proxy are made at the first call from the
// user parameters (or from UseSettings) and kept; each new connection is asked "hello" first.
// A failed call answers 0 with empty text and keeps its reason for GetLastErrorText; the first
// failure of an outage is logged once and shown once as a popup message.
// Thread-safe: calls from several threads run at once, spread over the settings' connections;
// a successful call takes no lock of the client's, and none is held across a call.
#pragma once

#include <memory>

#include "OrvoPlatform/core/Object.h"
#include "OvComClient/services/IIceComClient.h"

struct COXIceSettings;

class COXIceComClient : public CObject, public IIceComClient {
public:
    COXIceComClient();
    ~COXIceComClient() override;

    // 1 with the dispatcher's answer (maybe empty); 0 with empty text when the call was refused
    // before sending or failed on the way.
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override;
    // The reason of this client's last failure; empty text before any.
    CString GetLastErrorText() override;
    int IsServerAway() override;

    // Uses these settings from the next call on instead of the user parameters (the current
    // communicator is destroyed).
    void UseSettings(const COXIceSettings& settings);
    // Destroys the communicator (running calls fail); the next call makes a new one.
    void Shutdown();

private:
    struct Lane;
    struct Route;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
