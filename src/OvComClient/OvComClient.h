// The communication-client module's exports, the contract every module library keeps with
// start-up (found by name with dlsym).
#pragma once

class IOXWinApp;

extern "C" {
// Registers the module's services with the application, in this order: the SQL client under
// "GUID_OVAPPSQLCLIENT". 1, or 0 with nothing registered for a null application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Nothing to do yet: 1.
int OnAfterAppLoadAllModule(IOXWinApp* app, int reserved);
// Nothing to do yet: 1.
int ApplicationExiting();
}
