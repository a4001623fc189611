// COvScriptParser: the spider module's script host, the platform's Lua host with the spider's own
// entry forms (one function called with three texts, or a script file with a parameter bag) and
// twenty further script functions through which a script drives gathering: sites, sheets,
// fields and items, the crawler's URL queue and record store, attachment downloads, page
// snapshots, folders for saved pages, the browser, log-on and check-code dialogs (questions to
// the application's GUI host), random values and the page-extension test
// (OvScriptFunctions.cpp, registered after the base host's functions, in their order).
//
// Calling order and threads as the base: construct, one run, destroy, on one thread. Runs of
// this module fetch through the module's own script HTTP client (set by its module entry). The
// crawler, the downloader and the persistence facade the functions reach lock themselves.
#pragma once

#include "OvComClient/services/OXScriptParser.h"

namespace SpiderKParser {

class COvScriptParser : public lua_tinker::COXScriptParser {
public:
    // The base's state with the spider's functions added.
    COvScriptParser();
    ~COvScriptParser() override;

    using lua_tinker::COXScriptParser::RunScript;
    // Runs the script (a stored script decrypted first, as the base's RunScript) and calls the
    // global function with the three texts; answers its result as text, empty for an empty
    // script, or the error document of a failed run (code 0, after an ERROR line). Never throws.
    CString RunScript(const wchar_t* script, const wchar_t* function, const wchar_t* first,
                      const wchar_t* second, const wchar_t* third);
    // Runs the function of the script file (not decrypted) with one parameter: the bag read from
    // params with "PAM_SCRIPTFILEPATH" set to path, in XML form. Empty text when nothing exists
    // at path; the error document of "ID_COMCLIENT_SCRIPTISEMPTY" when it cannot be read.
    // Never throws.
    CString RunScriptFile(const wchar_t* path, const wchar_t* function, const wchar_t* params);

    // The base's registration (when no state exists yet), then the spider's functions; the
    // parser is left without a state when they cannot be added.
    void RegisterScriptFunctions() override;
};

}  // namespace SpiderKParser
