// The communication-client module's exports, the contract every module library keeps with
// start-up (found by name with dlsym).
#pragma once

class IOXWinApp;

extern "C" {
// Registers the module's services with the application, in this order: the SQL client
// ("GUID_OVAPPSQLCLIENT"), the permission client ("GUID_SYSPOWERCLIENT"), the SQL builder
// ("GUID_WHATSQLBUILDER"), the metadata object ("GUID_OVAPPCOMMODULE"), the language package
// ("GUID_LANGUAGEPACKAGE"), the file-transfer client ("GUID_FILETRANSCLIENT") and the action object
// ("GUID_OVCOMCLIENTMOD"); then the classes 1015, 1017, 1016, 1018, 1020, 1005 and 1001; and gives
// the script host the module's HTTP client. 1, or 0 with nothing registered for a null
// application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Nothing to do: 1.
int OnAfterAppLoadAllModule(IOXWinApp* app, int reserved);
// Waits for the threaded script runs, logs the user out (LogoutAppServer) and stops the script
// HTTP client; 1.
int ApplicationExiting();
}
