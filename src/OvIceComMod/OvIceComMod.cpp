// The module's exports and its two service objects.
#include "OvIceComMod/OvIceComMod.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvIceComMod/OXIceComClient.h"
#include "OvIceComMod/OXIceComServer.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvIceComMod");

// Built at first use. InitApplicationModule makes that call inside its try block, so a throwing
// constructor turns into a return of 0.
COXIceComClient& Client() {
    static COXIceComClient client;
    return client;
}

COXIceComServer& Server() {
    static COXIceComServer server;
    return server;
}

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    try {
        app->RegisterInterface(L"GUID_OVICECOMCLIENT", &Client());
        app->RegisterInterface(L"GUID_OVICECOMSERVER", &Server());
    } catch (...) {
        return 0;
    }
    return 1;
}

extern "C" int ApplicationExiting() {
    try {
        // The server goes first: its stop waits for running calls, which thus end before the
        // client's communicator is destroyed.
        Server().StopServer();
        Client().Shutdown();
    } catch (...) {
        g_AppLogger.LogError(L"OvIceComMod ApplicationExiting take place unknown error.");
    }
    return 1;
}
