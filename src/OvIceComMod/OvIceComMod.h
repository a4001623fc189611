// The remote-call transport module's exports, the contract every module library keeps with
// start-up (found by name with dlsym). The module exports no "OnAfterAppLoadAllModule".
#pragma once

class IOXWinApp;

extern "C" {
// Registers the client under "GUID_OVICECOMCLIENT", then the server under
// "GUID_OVICECOMSERVER". 1, or 0 with nothing registered for a null application. Opens no
// connection: the client connects at its first call, the server listens once StartServer runs.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Stops the server when it runs (waiting for running calls) and destroys the client's
// communicator, so no Ice thread outlives the module. 1.
int ApplicationExiting();
}
