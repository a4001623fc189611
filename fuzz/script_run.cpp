// Fuzz target: the input is a script (bytes of the ANSI code page) run through the script host,
// entry "main" with one parameter. A derived parser gives every run a budget of Lua instructions,
// after which every further instruction fails, so loops end. The application folder is a fresh
// temporary folder, so the file functions write only there; no HTTP client and no application
// object exist, so nothing leaves the process. Checks: the run answers (an error document or a
// result) without a crash or a leak.
extern "C" {
#include <lua.h>
}

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "OvComClient/services/OXScriptParser.h"

namespace {

void OutOfBudget(lua_State* L, lua_Debug*) {
    lua_sethook(L, OutOfBudget, LUA_MASKCOUNT, 1);
    lua_pushstring(L, "out of budget");
    lua_error(L);
}

class BudgetParser : public lua_tinker::COXScriptParser {
public:
    BudgetParser() {
        if (m_pLuaState)
            lua_sethook(m_pLuaState, OutOfBudget, LUA_MASKCOUNT, 200000);
    }
};

std::string g_folder;

void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = (std::filesystem::temp_directory_path() / "orvo-fuzz-script-XXXXXX").string();
    if (mkdtemp(g_folder.data())) {
        setenv("ORVO_APP_DIR", g_folder.c_str(), 1);
        std::atexit(RemoveFolder);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CString script = CString::FromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    BudgetParser parser;
    parser.RunScript(script, L"main", L"param 中");
    return 0;
}
