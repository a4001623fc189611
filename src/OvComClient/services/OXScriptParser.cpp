// The script host: the state, its error reports and one run.
#include "OvComClient/services/OXScriptParser.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include <lauxlib.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/NumberLocale.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComClient/services/ScriptBinding.h"
#include "OvComClient/services/ScriptSandbox.h"

namespace lua_tinker {

namespace {

constexpr char kChunkName[] = "lua_tinker::dobuffer()";
constexpr size_t kReportBuffer = 4096;
constexpr wchar_t kUnknownError[] = L"Run script error: unknown error.";
// A run takes at most the system parameter "SCRIPTMAXSTEPS" Lua instructions (0: no bound),
// counted every kStepBatch, so a script that loops ends with an error instead of holding its
// thread.
constexpr int kDefaultMaxSteps = 200000000;
constexpr int kStepBatch = 1000;

// The stop check of this copy of the host (SetStopCheck).
std::atomic<bool (*)()> g_stopCheck{nullptr};

void StepHook(lua_State* L, lua_Debug*) {
    ScriptHostState& host = *HostOf(L);
    if (!host.overSteps && !host.stopped) {
        bool (*check)() = g_stopCheck.load(std::memory_order_relaxed);
        if (check && check()) {
            host.stopped = true;
        } else {
            if (!host.stepsBounded)
                return;
            host.stepsLeft -= kStepBatch;
            if (host.stepsLeft > 0)
                return;
            host.overSteps = true;
        }
        // From now on every instruction raises, so a pcall cannot keep the run going.
        lua_sethook(L, StepHook, LUA_MASKCOUNT, 1);
    }
    // Named by the line the script was running (luaL_error's level 1 is its caller, often none).
    luaL_where(L, 0);
    lua_pushstring(L, host.stopped ? "the script was stopped"
                                   : "the script ran over its limit of Lua steps (SCRIPTMAXSTEPS)");
    lua_concat(L, 2);
    lua_error(L);
}

// The module's script HTTP client; the lock guards only the pointer.
BasicLock<std::mutex> g_scriptHttpClientLock;
std::shared_ptr<CHttpClient> g_scriptHttpClient GUARDED_BY(g_scriptHttpClientLock);

// The length of the longest prefix of the bytes that holds at most limit bytes and ends at a
// character boundary of the ANSI code page.
size_t CutAtCharacter(const char* bytes, size_t length, size_t limit) {
    if (length <= limit)
        return length;
    try {
        std::wstring text = AnsiToWide(std::string_view(bytes, length));
        size_t kept = 0;
        for (wchar_t ch : text) {
            size_t size = WideToAnsi(std::wstring_view(&ch, 1)).size();
            if (kept + size > limit)
                break;
            kept += size;
        }
        return kept;
    } catch (...) {
        return limit;
    }
}

// Copies the bytes; false when memory runs out.
bool StoreBytes(std::string& out, const char* bytes, size_t length) {
    try {
        out.assign(bytes, length);
        return true;
    } catch (...) {
        return false;
    }
}

// Reports a message: to the script's "_ALERT" function when it has one (the run goes on), else
// the run ends with it. Answers whether the run ended.
bool Report(lua_State* L, const char* bytes, size_t length) {
    ScriptHostState& host = *HostOf(L);
    if (host.ended)
        return true;
    length = CutAtCharacter(bytes, length, kReportBuffer - 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "_ALERT");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_pushlstring(L, bytes, length);
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
        return false;
    }
    lua_pop(L, 1);
    host.ended = true;
    if (!StoreBytes(host.endMessage, bytes, length))
        host.endMessage.clear();
    return true;
}

bool ReportText(lua_State* L, const char* text) {
    return Report(L, text, std::char_traits<char>::length(text));
}

// The error handler of the host's protected calls: the error value, then the call stack, one
// report each, from the innermost level outward. Answers no value.
int OnError(lua_State* L) {
    ScriptHostState& host = *HostOf(L);
    if (host.platformFailure || host.ended)
        return 0;
    size_t length = 0;
    const char* message = lua_tolstring(L, 1, &length);
    if (!message) {
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        length = lua_objlen(L, -1);
    }
    if (Report(L, message, length))
        return 0;
    char line[kReportBuffer];
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "nSl", &ar);
        if (level == 0 && ReportText(L, "\t<call stack>"))
            return 0;
        const char* indent = level == 0 ? "->\t" : "\t";
        if (ar.name)
            std::snprintf(line, sizeof line, "%s%s() : line %d [%s : line %d]", indent, ar.name,
                          ar.currentline, ar.source, ar.linedefined);
        else
            std::snprintf(line, sizeof line, "%sunknown : line %d [%s : line %d]", indent, ar.currentline,
                          ar.source, ar.linedefined);
        if (ReportText(L, line))
            return 0;
    }
    return 0;
}

// What one run hands to RunChunk.
struct RunRequest {
    const char* chunk;
    size_t chunkLength;
    const char* entry;
    const CStringA* arguments;
    int argumentCount;
    std::string* result;
};

// The run itself, in protected mode: load and run the chunk, then call the entry function; the
// result's bytes go to request->result. No C++ object lives in this frame.
int RunChunk(lua_State* L) {
    auto* request = static_cast<RunRequest*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    ScriptHostState& host = *HostOf(L);
    lua_pushcfunction(L, OnError);
    const int handler = 1;
    if (LoadScriptChunk(L, request->chunk, request->chunkLength, kChunkName) != 0) {
        size_t length = 0;
        const char* message = lua_tolstring(L, -1, &length);
        Report(L, message ? message : "", message ? length : 0);
    } else {
        lua_pcall(L, 0, 1, handler);
    }
    lua_settop(L, handler);
    if (host.ended || host.platformFailure)
        return 0;
    lua_pushstring(L, request->entry);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        ReportText(L, lua_pushfstring(L, "lua_tinker::call() attempt to call global `%s' (not a function)",
                                      request->entry));
        return 0;
    }
    for (int i = 0; i < request->argumentCount; ++i) {
        const CStringA& argument = request->arguments[i];
        lua_pushlstring(L, argument.GetString(), static_cast<size_t>(argument.GetLength()));
    }
    if (lua_pcall(L, request->argumentCount, 1, handler) != 0)
        return 0;
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 0;
    size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    if (!StoreBytes(*request->result, bytes, length))
        return RaisePlatformFailure(L);
    return 0;
}

// The protected registration of a new state.
int RegisterAll(lua_State* L) {
    OpenScriptLibraries(L);
    RegisterScriptClasses(L);
    RegisterScriptGlobals(L);
    return 0;
}

// The error document of a failed run, after its log line: "Run script error: %s" with the
// message of a report, the message itself for the host's own failures.
CString ErrorDocument(const CString& message, bool report = true) {
    if (report)
        g_AppLogger.LogError(L"Run script error: %s", message);
    else
        g_AppLogger.LogError(L"%s", message);
    COXXMLReturnError error(0, message);
    return error.GetDoc();
}

bool IsHexText(const CString& text) {
    if (text.IsEmpty() || text.GetLength() % 2 != 0)
        return false;
    for (wchar_t ch : text.str()) {
        bool hex = (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f') || (ch >= L'A' && ch <= L'F');
        if (!hex)
            return false;
    }
    return true;
}

}  // namespace

void SetScriptHttpClient(std::shared_ptr<CHttpClient> client) {
    // The old client, when this was its last holder, is destroyed outside the lock.
    ScopedLock<BasicLock<std::mutex>> hold(g_scriptHttpClientLock);
    g_scriptHttpClient.swap(client);
}

std::shared_ptr<CHttpClient> GetScriptHttpClient() {
    ScopedLock<BasicLock<std::mutex>> hold(g_scriptHttpClientLock);
    return g_scriptHttpClient;
}

COXScriptParser::COXScriptParser() {
    COXScriptParser::RegisterScriptFunctions();
}

COXScriptParser::~COXScriptParser() {
    COXScriptParser::CloseScriptState();
}

void COXScriptParser::RegisterScriptFunctions() {
    if (m_pLuaState)
        return;
    auto* host = new (std::nothrow) ScriptHostState;
    if (!host)
        return;
    lua_State* L = lua_newstate(ScriptAlloc, host);
    if (!L) {
        delete host;
        return;
    }
    host->mainThread = L;
    if (lua_cpcall(L, RegisterAll, nullptr) != 0) {
        lua_close(L);
        delete host;
        return;
    }
    m_pLuaState = L;
}

void COXScriptParser::CloseScriptState() {
    if (!m_pLuaState)
        return;
    ScriptHostState* host = HostOf(m_pLuaState);
    lua_sethook(m_pLuaState, nullptr, 0, 0);
    DestroyScriptObjects(*host);
    lua_close(m_pLuaState);
    m_pLuaState = nullptr;
    delete host;
}

CString COXScriptParser::RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) {
    CString text(script ? script : L"");
    if (text.IsEmpty())
        return CString();
    if (!DecryptStoredScript(text))
        return ErrorDocument(kUnknownError, false);
    return ExecuteScript(text, entry, params);
}

CString COXScriptParser::CheckScriptSyntax(const wchar_t* script) {
    CString text(script ? script : L"");
    if (text.IsEmpty())
        return CString();
    if (!DecryptStoredScript(text))
        return CString(L"the stored script cannot be decrypted");
    lua_State* L = luaL_newstate();
    if (!L)
        return CString(L"not enough memory");
    const CStringA chunk = text.ToAnsi();
    CString error;
    if (LoadScriptChunk(L, chunk.GetString(), static_cast<size_t>(chunk.GetLength()), kChunkName) != 0) {
        size_t length = 0;
        const char* message = lua_tolstring(L, -1, &length);
        error = CString::FromAnsi(std::string_view(message ? message : "", message ? length : 0));
    }
    lua_close(L);
    return error;
}

bool COXScriptParser::DecryptStoredScript(CString& script) {
    try {
        if (script.Find(L' ') < 0 && IsHexText(script))
            script = DataEncrypt::COXDataEncrypt::DecryptStringByDes(
                script, GetAppSysParam(L"SCRIPTENCRYPTKEY", L"brantelhof"));
        return true;
    } catch (...) {
        return false;
    }
}

void COXScriptParser::SetStopCheck(bool (*check)()) {
    g_stopCheck.store(check);
}

CString COXScriptParser::ExecuteScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) {
    const CString argument(params ? params : L"");
    return CallScript(script, entry, &argument, 1);
}

CString COXScriptParser::CallScript(const wchar_t* script, const wchar_t* entry, const CString* arguments,
                                    int count) {
    lua_State* L = m_pLuaState;
    if (!L)
        return ErrorDocument(L"Run script error: cannot create the Lua state.", false);
    try {
        ScriptHostState& host = *HostOf(L);
        host.ended = false;
        host.platformFailure = false;
        host.overSteps = false;
        host.stopped = false;
        host.stepsLeft = GetAppSysParam(L"SCRIPTMAXSTEPS", kDefaultMaxSteps);
        host.stepsBounded = host.stepsLeft > 0;
        if (host.stepsBounded || g_stopCheck.load(std::memory_order_relaxed))
            lua_sethook(L, StepHook, LUA_MASKCOUNT, kStepBatch);
        else
            lua_sethook(L, nullptr, 0, 0);
        const CStringA chunk = CString(script ? script : L"").ToAnsi();
        const CStringA name = CString(entry ? entry : L"").ToAnsi();
        std::vector<CStringA> bytes;
        for (int i = 0; i < count; ++i)
            bytes.push_back(arguments[i].ToAnsi());
        std::string result;
        RunRequest request{chunk.GetString(), static_cast<size_t>(chunk.GetLength()), name.GetString(),
                           bytes.data(),      static_cast<int>(bytes.size()),         &result};
        // Lua reads and writes numbers with the C library: tonumber("1.5"), tostring(1.5) and
        // string.format("%.2f") keep the point whatever the user's number locale.
        const ScopedCNumbers point;
        if (lua_cpcall(L, RunChunk, &request) != 0) {
            size_t length = 0;
            const char* message = lua_tolstring(L, -1, &length);
            if (!host.ended && !host.platformFailure)
                host.endMessage.assign(message ? message : "", message ? length : 0);
            host.ended = true;
        }
        lua_settop(L, 0);
        if (host.platformFailure)
            return ErrorDocument(kUnknownError, false);
        if (host.ended)
            return ErrorDocument(CString::FromAnsi(host.endMessage));
        return CString::FromAnsi(result);
    } catch (...) {
        lua_settop(L, 0);
        return ErrorDocument(kUnknownError, false);
    }
}

}  // namespace lua_tinker
