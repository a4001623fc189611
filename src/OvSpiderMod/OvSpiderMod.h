// The spider module's exports, the contract every module library keeps with start-up (found by
// name with dlsym). The module exports no "OnAfterAppLoadAllModule".
#pragma once

class IOXWinApp;

extern "C" {
// Registers the site-rule classes with the application's class registry, in this order: 6003
// proxy, 6004 site page, 6005 URL parameter, 6006 URL filter, 6007 record filter, 6008 label
// word, 6013 search parameter, 6001 site rule, 6002 site field, 6101 search field, 6102 search
// site. 1, or 0 with nothing registered for a null application. Then registers the persistence
// facade as "GUID_OVSPIDEROBJECT" and the search engine as "GUID_OVSEARCHENGINE", makes
// the module's script HTTP client and hands it to the module's script host; registers the crawler
// as "GUID_OVSPIDERCLIENT" and makes the folders "apptmp" and "script" of the application folder.
int InitApplicationModule(IOXWinApp* app, int reserved);
// Stops the crawler and waits for every thread of it, then empties "apptmp"; then stops the
// module's script HTTP client, waits for its threads and takes it from the script host; 1.
int ApplicationExiting();
}
