// The spider module's script HTTP client.
#include "OvSpiderMod/engine/script/SpiderScriptClient.h"

#include <memory>

#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/services/OXScriptParser.h"

// Gives the script host one shared client and later takes it back; a second start keeps the client
// already there.
void StartSpiderScriptClient() {
    if (!lua_tinker::GetScriptHttpClient())
        lua_tinker::SetScriptHttpClient(std::make_shared<CHttpClient>());
}

void StopSpiderScriptClient() {
    if (std::shared_ptr<CHttpClient> client = lua_tinker::GetScriptHttpClient()) {
        // Taken from the host first, so that new runs cannot pick up a stopped client.
        lua_tinker::SetScriptHttpClient(nullptr);
        client->StopHttpClient();
    }
}
