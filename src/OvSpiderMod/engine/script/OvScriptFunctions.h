// The spider's script functions (internal to the module's script host). Each reads its arguments
// loosely (a missing or unconvertible text is empty, a number 0; texts from the ANSI code
// page) and answers texts and numbers only.
#pragma once

#include "OvComClient/services/ScriptBinding.h"

namespace SpiderKParser {

// A number argument: a number or a numeric text, truncated to int; 0 for anything else.
inline int NumberArg(const lua_tinker::ScriptCall& call, int index) {
    return lua_isnumber(call.State(), index) ? lua_tinker::ToInt32(lua_tonumber(call.State(), index)) : 0;
}

// Registers the twenty functions in their order; runs inside a protected call of the state.
void RegisterSpiderScriptGlobals(lua_State* L);

// The functions that reach the crawler (OvScriptCrawlerFunctions.cpp); each answers 0 when the
// module has no crawler.
void ScriptHasSpiderURL(lua_tinker::ScriptCall& call);
void ScriptAddSpiderURL(lua_tinker::ScriptCall& call);
void ScriptAddSpiderRecord(lua_tinker::ScriptCall& call);
// Whether the crawler is stopping (a question to the user is then answered "cancelled").
bool IsSpiderStopping();
// The attachment folder of the crawler's current site (its AttFileSaveFolder for save method 0,
// "apptmp" for save method 1), absolute; empty without a current site or for save method 2.
CString CurrentSiteAttachmentFolder();

}  // namespace SpiderKParser
