// The spider module's script HTTP client.
#include "OvSpiderMod/engine/SpiderScriptClient.h"

#include <memory>

#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/services/OXScriptParser.h"

namespace {

std::unique_ptr<CHttpClient> g_scriptHttpClient;

}  // namespace

void StartSpiderScriptClient() {
    if (g_scriptHttpClient)
        return;
    g_scriptHttpClient = std::make_unique<CHttpClient>();
    // The host gets a plain pointer; ownership stays with g_scriptHttpClient.
    lua_tinker::SetScriptHttpClient(g_scriptHttpClient.get());
}

void StopSpiderScriptClient() {
    // The host must lose the pointer before the client is shut down and destroyed, or a script run
    // could pick up a dying client.
    lua_tinker::SetScriptHttpClient(nullptr);
    if (!g_scriptHttpClient)
        return;
    g_scriptHttpClient->ShutdownHttpClient();
    g_scriptHttpClient.reset();
}
