// The script host's binding over the Lua C API, shared by the parser, the script classes and the
// script functions (internal to the host).
//
// Lua 5.1 is built as C: a Lua error is a longjmp, which skips C++ destructors, and a C++
// exception must never cross a Lua frame. So every bound function runs its C++ work in
// RunBound's inner scope, which catches every exception; its results and any error wait in the
// state's ScriptHostState, and FinishBound pushes the results or raises the error only after
// that scope has ended. Bodies read arguments through ScriptCall and answer through it.
//
// One thread uses a state at a time (the thread of the run).
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/String.h"

namespace lua_tinker {

class CLuaObject;
struct ScriptBox;

// One value a bound function answers.
struct ScriptValue {
    enum class Kind { Nil, Number, Bytes, Record };
    Kind kind = Kind::Nil;
    double number = 0;
    std::string bytes;
    CLuaObject* record = nullptr;     // borrowed
    std::weak_ptr<const void> lease;  // the lease the record is lent under
};

// The memory of one Lua state: blocks of up to kLargest bytes come from chunks of the pool and
// go back to a free list of their size class (Lua tells the old size of every block it frees or
// grows); larger blocks come from malloc. The chunks are released with the pool, after the state
// has closed. A run makes and frees thousands of small objects; this keeps that cheap.
// A state holds at most kLimit bytes: a script that asks for more gets Lua's memory error.
class ScriptPool {
public:
    ScriptPool() = default;
    ~ScriptPool();
    ScriptPool(const ScriptPool&) = delete;
    ScriptPool& operator=(const ScriptPool&) = delete;

    // The lua_Alloc contract.
    void* Reallocate(void* block, size_t oldSize, size_t newSize) noexcept;

private:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 512;
    static constexpr size_t kChunk = 64 * 1024;
    static constexpr size_t kLimit = size_t(256) << 20;

    static size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain; }
    void* Take(size_t sizeClass) noexcept;
    void Give(void* block, size_t sizeClass) noexcept;
    void* Resize(void* block, size_t oldSize, size_t newSize) noexcept;

    void* m_free[kLargest / kGrain + 1] = {};
    std::vector<void*> m_chunks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_used = 0;
};

// The host's part of one Lua state, the user value of its allocator (lua_getallocf). Owned by the
// parser that made the state; lives as long as the state.
struct ScriptHostState {
    enum class Outcome { Results, ArgError, Raise, Platform };

    // The current call of a bound function.
    std::vector<ScriptValue> results;  // entries reused from call to call
    size_t resultCount = 0;
    Outcome outcome = Outcome::Results;
    int argIndex = 0;
    const char* argExpected = nullptr;  // a static text
    const char* raise = nullptr;        // a static text

    // The run.
    lua_State* mainThread = nullptr;
    bool platformFailure = false;  // a platform function failed with an exception
    bool ended = false;            // a report ended the run; endMessage holds its bytes
    std::string endMessage;
    long long stepsLeft = 0;         // Lua instructions the run may still take (counted in batches)
    bool overSteps = false;          // the run went over its steps; every instruction raises again
    bool stepsBounded = false;       // stepsLeft counts down (SCRIPTMAXSTEPS above 0)
    bool stopped = false;            // the host's stop check ended the run; every instruction raises again
    int recordClassRef = LUA_NOREF;  // registry reference of the COXRecord class table
    ScriptBox* liveBoxes = nullptr;  // every script object not yet destroyed
    ScriptPool memory;
};

// The allocator of a script state; its user value is the ScriptHostState.
void* ScriptAlloc(void* host, void* block, size_t oldSize, size_t newSize);

ScriptHostState* HostOf(lua_State* L);

// Thrown inside a body: Lua's standard argument error for the argument ("bad argument #%d to
// '%s' (%s expected, got %s)").
struct ScriptArgError {
    int index;
    const char* expected;
};
// Thrown inside a body: a Lua error with this static message.
struct ScriptRaise {
    const char* message;
};

inline constexpr char kNoClassMessage[] = "no class at first argument. (forgot ':' expression ?)";

// The arguments and results of one call of a bound function.
class ScriptCall {
public:
    ScriptCall(lua_State* L, ScriptHostState& host) : m_L(L), m_host(host) {}
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;

    lua_State* State() const { return m_L; }

    // Validated arguments of global functions: a text accepts a string or a number (its decimal
    // text), a number accepts a number or a numeric string; anything else throws ScriptArgError.
    // Texts come from the ANSI code page; numbers are truncated to int (saturating, NaN 0).
    CString Text(int index) const { return CString::FromAnsi(Bytes(index)); }
    std::string_view Bytes(int index) const;
    int Int(int index) const;
    // Arguments of methods, not validated: a text that is no string or number reads as empty
    // text, a number that is no number as 0.
    CString LooseText(int index) const;
    int LooseInt(int index) const;

    // Results, in order: text as ANSI bytes, bytes unconverted, integers as numbers, a record
    // borrowed from its set under the set's lease (null gives nil).
    void Return(const CString& text) { ReturnBytes(std::string_view(text.ToAnsi().str())); }
    void ReturnBytes(std::string_view bytes);
    void Return(int number) { ReturnNumber(number); }
    void ReturnNumber(double number);
    void ReturnRecord(CLuaObject* record, std::weak_ptr<const void> lease);

private:
    ScriptValue& Next();

    lua_State* m_L;
    ScriptHostState& m_host;
};

// A number as a 32-bit integer: truncated toward zero, saturated at the int range, NaN 0.
int ToInt32(lua_Number number);

using ScriptBody = void (*)(ScriptCall&);

// Runs the body in the inner scope, then pushes its results or raises its error.
int RunBound(lua_State* L, ScriptBody body);

// The lua_CFunction of a body.
template <ScriptBody Body>
int Bound(lua_State* L) {
    return RunBound(L, Body);
}

// Marks the run as ended by a platform failure and raises it: the run stops even when the
// script catches the error, and the host answers "Run script error: unknown error.".
int RaisePlatformFailure(lua_State* L);

// Registration of the script classes (LuaClasses.cpp) and of the 52 functions
// (ScriptFunctions.cpp); both run inside the protected registration of the state.
void RegisterScriptClasses(lua_State* L);
void RegisterScriptGlobals(lua_State* L);
// Pushes a borrowed record holder with the COXRecord class table (LuaClasses.cpp); the record is
// usable while the lease lives.
void PushBorrowedRecord(lua_State* L, CLuaObject* record, const std::weak_ptr<const void>& lease);
// Destroys every script object still alive, before the state closes (LuaClasses.cpp): a script
// may have taken "__gc" out of a class table.
void DestroyScriptObjects(ScriptHostState& host);

}  // namespace lua_tinker
