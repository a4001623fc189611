// The communication-client module's exports, the contract every module library keeps with
// start-up (found by name with dlsym).
#pragma once

class IOXWinApp;

extern "C" {
// Registers the module's services with the application, in this order: the SQL client under
// "GUID_OVAPPSQLCLIENT", the SQL builder under "GUID_WHATSQLBUILDER", the metadata object under
// "GUID_OVAPPCOMMODULE", the language package under "GUID_LANGUAGEPACKAGE", the permission client
// under "GUID_SYSPOWERCLIENT", the file-transfer client under "GUID_FILETRANSCLIENT"; then the
// classes 1005 (table field) and 1001 (resource template). 1, or 0 with nothing registered for a
// null application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Nothing to do yet: 1.
int OnAfterAppLoadAllModule(IOXWinApp* app, int reserved);
// Logs the user out (LogoutAppServer) and stops the script HTTP client: 1.
int ApplicationExiting();
}
