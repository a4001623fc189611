// The spider module's exports, the contract every module library keeps with start-up (found by
// name with dlsym). The module exports no "OnAfterAppLoadAllModule".
#pragma once

class IOXWinApp;

extern "C" {
// Registers the site-rule classes with the application's class registry, in this order: 6003
// proxy, 6004 site page, 6005 URL parameter, 6006 URL filter, 6007 record filter, 6008 label
// word, 6013 search parameter, 6001 site rule, 6002 site field, 6101 search field, 6102 search
// site; then the services by name: "GUID_OVSPIDERMODULE" the action object, "GUID_OVSPIDERCLIENT"
// the crawler, "GUID_OVSPIDEROBJECT" the persistence facade, "GUID_OVSEARCHENGINE" the search
// engine; then creates the folders "apptmp" and "script" of the application folder when missing,
// makes the module's script HTTP client and hands it to the module's script host. 1, or 0 with
// nothing registered for a null application.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Stops the crawler (all sites), the downloader and the search engine and waits for their
// threads, empties the folder "apptmp" (the folder stays), then stops the script HTTP client.
// Each step runs after a failure of the one before (logged). 1.
int ApplicationExiting();
}
