// COXScriptParser: runs one platform script, written in Lua 5.1. A parser owns one Lua state with
// the standard libraries scripts may use (base with coroutine, os, table, string, math, each cut
// down to what is safe), the script classes (LuaClasses.h) and the 52 script functions. It loads
// one script text, calls one named entry function with one text argument and answers the
// function's result as text, or the error document of a failed script.
//
// Calling order: construct, one RunScript, destroy; a new run takes a new parser. Every text
// crosses into the state as bytes of the ANSI code page (GB18030) and comes back the same way.
// No exception leaves RunScript or ExecuteScript.
//
// Thread safety: a parser belongs to the thread that made it. Parsers share nothing but the
// module's script HTTP client, which is thread-safe and held by a shared owner.
#pragma once

#include <memory>

#include "OrvoPlatform/core/String.h"

struct lua_State;
class CHttpClient;

namespace lua_tinker {

class COXScriptParser {
public:
    // Makes the state through the parser's own RegisterScriptFunctions (never a derived one's).
    COXScriptParser();
    virtual ~COXScriptParser();
    COXScriptParser(const COXScriptParser&) = delete;
    COXScriptParser& operator=(const COXScriptParser&) = delete;

    // An empty script answers empty text, runs nothing and logs nothing. A script without a
    // blank that is a hexadecimal text (even length, hex digits only) is decrypted first with the
    // system parameter "SCRIPTENCRYPTKEY" (default "brantelhof"); other scripts run as written.
    // Then ExecuteScript.
    CString RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params);

    // Loads and runs the chunk (named "lua_tinker::dobuffer()"; a binary chunk is refused), then
    // calls the global entry function with params. Answers its result as text (a string as it
    // is, a number in Lua's decimal form, anything else empty), or, when the run ends by an
    // error, the COXXMLReturnError document of code 0 and the message, after an ERROR line
    // "Run script error: %s" in the application log. A script that defines the global function
    // "_ALERT" receives the reports instead (the message, "\t<call stack>" and the stack lines);
    // its run answers empty text and logs nothing.
    virtual CString ExecuteScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params);
    // Compiles the script (decrypted by the rule of RunScript) without running it: empty text
    // when it loads, else Lua's message ("[string ...]:line: reason"). Runs nothing and logs
    // nothing; any thread.
    static CString CheckScriptSyntax(const wchar_t* script);
    // A check this copy of the host asks every 1,000 Lua steps of every run: when it answers
    // true, the run ends with the error "the script was stopped" (a gathering run the user
    // stopped). nullptr: none. Any thread.
    static void SetStopCheck(bool (*check)());
    // Makes the state, opens the libraries and registers the classes and functions; nothing
    // when a state exists. The parser stays without a state when that fails. A derived parser
    // calls this one first, then adds its own functions.
    virtual void RegisterScriptFunctions();
    // Closes the state, destroying every script object left; the parser then holds none.
    virtual void CloseScriptState();

protected:
    // Decrypts a stored script in place, by the rule of RunScript; false when that failed.
    static bool DecryptStoredScript(CString& script);
    // ExecuteScript with count texts as the entry function's arguments, in order.
    CString CallScript(const wchar_t* script, const wchar_t* entry, const CString* arguments, int count);

    lua_State* m_pLuaState = nullptr;
};

// The HTTP client of the module that carries the host, shared by every script run of it (set by
// the module entry, null before and after); GetHtmlFromURL and GetFileFromURL fail cleanly
// without one. A script function holds the client for as long as it uses it, so the module may
// let go of it at exit while a script on another thread still fetches: the last holder
// destroys it (never on one of the client's own threads, since scripts do not run there).
void SetScriptHttpClient(std::shared_ptr<CHttpClient> client);
std::shared_ptr<CHttpClient> GetScriptHttpClient();

}  // namespace lua_tinker
