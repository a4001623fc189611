// The communication-server module's exports, the contract every module library keeps with
// start-up (found by name with dlsym), and the module's text lookup.
#pragma once

#include "OrvoPlatform/core/String.h"

class IOXWinApp;

extern "C" {
// Registers the module's services with the application, in this order: the SQL service under
// "GUID_OVAPPSQLSERVER", the permission service under "GUID_SYSPOWERSERVER", then the file-transfer
// service ("GUID_FILETRANSSERVER") and the three remote dispatchers ("GUID_OVSQLICESERVER",
// "GUID_FILETRANSICESVR", "GUID_POWERICESERVER"). 1, or 0 with nothing registered for a null
// application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Switches the permission checks and the data log from the system parameters "ENABLEPOWER" and
// "ENABLEDATALOG" when the permission service is registered, then connects the application
// database: 1 when it is connected, 0 otherwise (start-up goes on without it).
int OnAfterAppLoadAllModule(IOXWinApp* app, int reserved);
// Releases the SQL service's connections and id blocks; 1.
int ApplicationExiting();
}

// The user text of the id in the language package's section "APPDBAMODULE", kept per id for the
// life of the module: the first non-empty text found for an id serves every later call.
// defaultText while no language package is registered (not kept). Thread-safe.
CString LoadModuleString(const wchar_t* id, const wchar_t* defaultText);
