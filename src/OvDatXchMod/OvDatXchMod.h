// The data-exchange module's exports, the contract every module library keeps with start-up
// (found by name with dlsym).
#pragma once

class IOXWinApp;

extern "C" {
// Registers the service object under "GUID_OVDATAEXCHANGE"; 1, or 0 with nothing registered for
// a null application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Stops every running exchange job and waits for it; 1.
int ApplicationExiting();
}
