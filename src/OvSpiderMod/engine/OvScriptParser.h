// COvScriptParser: the spider module's script host, the platform's Lua host with the spider's own
// entry form: one function called with three texts. The spider's script functions join it later.
//
// Calling order and threads as the base: construct, one run, destroy, on one thread. Runs of
// this module fetch through the module's own script HTTP client (set by its module entry).
#pragma once

#include "OvComClient/services/OXScriptParser.h"

namespace SpiderKParser {

class COvScriptParser : public lua_tinker::COXScriptParser {
public:
    COvScriptParser() = default;
    ~COvScriptParser() override = default;

    using lua_tinker::COXScriptParser::RunScript;
    // Runs the script (a stored script decrypted first, as the base's RunScript) and calls the
    // global function with the three texts; answers its result as text, empty for an empty
    // script, or the error document of a failed run. Never throws.
    CString RunScript(const wchar_t* script, const wchar_t* function, const wchar_t* first,
                      const wchar_t* second, const wchar_t* third);
};

}  // namespace SpiderKParser
