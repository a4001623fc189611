// The call machinery of bound functions: argument reading, results, and errors raised only after
// the C++ scope of the call has ended.
#include "OvComClient/services/ScriptBinding.h"
#include "OrvoPlatform/core/Sanitizer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lua_tinker {

namespace {

constexpr char kPlatformFailure[] = "Run script error: unknown error.";

// Every Lua instruction after a platform failure raises again, so a script that catches the
// failure with pcall still stops.
void StopHook(lua_State* L, lua_Debug*) {
    lua_pushstring(L, kPlatformFailure);
    lua_error(L);
}

// Pushes the results or raises the error of the call just made. No C++ object lives in this
// frame, so a longjmp out of it skips nothing.
int FinishBound(lua_State* L, ScriptHostState& host) {
    // The error branches leave by longjmp and don't come back; their return only satisfies the
    // compiler. Results gathered before an error are not pushed.
    switch (host.outcome) {
        case ScriptHostState::Outcome::ArgError:
            return luaL_typerror(L, host.argIndex, host.argExpected);
        case ScriptHostState::Outcome::Raise:
            lua_pushstring(L, host.raise);
            return lua_error(L);
        case ScriptHostState::Outcome::Platform:
            return RaisePlatformFailure(L);
        case ScriptHostState::Outcome::Results:
            break;
    }
    int count = static_cast<int>(host.resultCount);
    // Lua guarantees a C function only a limited number of free stack slots (LUA_MINSTACK, 20), so
    // a longer list of results needs the room asked for first.
    if (!lua_checkstack(L, count))
        return luaL_error(L, "too many results");
    for (size_t i = 0; i < host.resultCount; ++i) {
        const ScriptValue& value = host.results[i];
        switch (value.kind) {
            case ScriptValue::Kind::Nil:
                lua_pushnil(L);
                break;
            case ScriptValue::Kind::Number:
                lua_pushnumber(L, value.number);
                break;
            case ScriptValue::Kind::Bytes:
                lua_pushlstring(L, value.bytes.data(), value.bytes.size());
                break;
            case ScriptValue::Kind::Record:
                if (value.record)
                    PushBorrowedRecord(L, value.record, value.lease);
                else
                    lua_pushnil(L);
                break;
        }
    }
    return count;
}

}  // namespace

// Under the address sanitizer each block comes from malloc on its own, because an overrun or a
// late use inside a shared chunk would go unnoticed.
constexpr bool kPooled = !kAddressSanitized;

ScriptPool::~ScriptPool() {
    // Only chunks are released here. Blocks above kLargest go back through Resize when Lua frees
    // them, so the state must be closed before the pool goes.
    for (void* chunk : m_chunks)
        std::free(chunk);
}

void* ScriptPool::Take(size_t sizeClass) noexcept {
    // A free block holds the pointer to the next one in its first bytes, so the lists need no
    // memory of their own. The smallest class is 16 bytes, enough for a pointer.
    if (void* block = m_free[sizeClass]) {
        std::memcpy(&m_free[sizeClass], block, sizeof(void*));
        return block;
    }
    size_t size = sizeClass * kGrain;
    // Both pointers start as null, so the first request also lands here. When a new chunk is
    // begun, the tail of the old one, under 512 bytes, stays unused until the pool is destroyed.
    if (static_cast<size_t>(m_end - m_next) < size) {
        try {
            // Room in the vector is made before malloc, so push_back can't throw afterwards; the
            // chunk would be lost and the exception would hit a noexcept function.
            m_chunks.reserve(m_chunks.size() + 1);
        } catch (...) {
            return nullptr;
        }
        void* chunk = std::malloc(kChunk);
        if (!chunk)
            return nullptr;
        m_chunks.push_back(chunk);
        m_next = static_cast<char*>(chunk);
        m_end = m_next + kChunk;
    }
    void* block = m_next;
    m_next += size;
    return block;
}

void ScriptPool::Give(void* block, size_t sizeClass) noexcept {
    std::memcpy(block, &m_free[sizeClass], sizeof(void*));
    m_free[sizeClass] = block;
}

void* ScriptPool::Reallocate(void* block, size_t oldSize, size_t newSize) noexcept {
    if (!block)
        oldSize = 0;
    // The growth is compared with what is left rather than added to m_used, so a huge size can't
    // wrap around. m_used never exceeds kLimit, which keeps the subtraction valid. With 456 bytes
    // left, a growth of 456 passes and one of 457 is refused.
    if (newSize > oldSize && newSize - oldSize > kLimit - m_used)
        return nullptr;
    void* result = Resize(block, oldSize, newSize);
    // A failed request leaves the old block in place, so it stays counted. The sizes Lua asked for
    // are counted, not the rounded ones: 100 bytes count as 100 though they occupy 112.
    if (result || newSize == 0)
        m_used = m_used - oldSize + newSize;
    return result;
}

void* ScriptPool::Resize(void* block, size_t oldSize, size_t newSize) noexcept {
    if (!kPooled) {
        if (newSize == 0) {
            std::free(block);
            return nullptr;
        }
        return std::realloc(block, newSize);
    }
    // The old size alone tells where a block came from, so it must be exactly the size last
    // granted. A wrong one would hand a pool block to free or put a block on the wrong list.
    bool oldPooled = block && oldSize <= kLargest;
    if (newSize == 0) {
        if (oldPooled)
            Give(block, ClassOf(oldSize));
        else
            std::free(block);
        return nullptr;
    }
    if (newSize > kLargest) {
        // A null block also takes this way, where realloc acts as malloc.
        if (!oldPooled)
            return std::realloc(block, newSize);
        // A pool block is no malloc block and can't be given to realloc, so it is copied out. It
        // is returned to its list only once the new block exists.
        void* grown = std::malloc(newSize);
        if (grown) {
            std::memcpy(grown, block, oldSize);
            Give(block, ClassOf(oldSize));
        }
        return grown;
    }
    // Sizes of 97 to 112 bytes are all class 7, so growing from 100 to 110 keeps the block where
    // it is.
    if (oldPooled && ClassOf(oldSize) == ClassOf(newSize))
        return block;
    void* moved = Take(ClassOf(newSize));
    if (!moved && oldPooled && newSize < oldSize)
        return block;  // a shrink never fails; the block keeps a larger class than it needs
    if (moved && block) {
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        if (oldPooled)
            Give(block, ClassOf(oldSize));
        else
            std::free(block);
    }
    return moved;
}

void* ScriptAlloc(void* host, void* block, size_t oldSize, size_t newSize) {
    return static_cast<ScriptHostState*>(host)->memory.Reallocate(block, oldSize, newSize);
}

// The allocator's user value is shared by the main thread and its coroutines, so any of them leads
// to the same host. It holds only for states created with ScriptAlloc.
ScriptHostState* HostOf(lua_State* L) {
    void* host = nullptr;
    lua_getallocf(L, &host);
    return static_cast<ScriptHostState*>(host);
}

// The range is tested before the cast, because casting a double outside the int range is undefined
// in C++. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
int ToInt32(lua_Number number) {
    if (std::isnan(number))
        return 0;
    if (number >= static_cast<lua_Number>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= static_cast<lua_Number>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

std::string_view ScriptCall::Bytes(int index) const {
    int type = lua_type(m_L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        throw ScriptArgError{index, lua_typename(m_L, LUA_TSTRING)};
    size_t length = 0;
    // lua_tolstring turns a number into a string in its stack slot. After this, Int still reads
    // the argument, but LooseInt would see a string and give 0. The view points into Lua's memory
    // and holds while the argument stays on the stack.
    const char* bytes = lua_tolstring(m_L, index, &length);
    return std::string_view(bytes, length);
}

int ScriptCall::Int(int index) const {
    if (!lua_isnumber(m_L, index))
        throw ScriptArgError{index, lua_typename(m_L, LUA_TNUMBER)};
    return ToInt32(lua_tonumber(m_L, index));
}

CString ScriptCall::LooseText(int index) const {
    int type = lua_type(m_L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return CString();
    size_t length = 0;
    const char* bytes = lua_tolstring(m_L, index, &length);
    return CString::FromAnsi(std::string_view(bytes, length));
}

int ScriptCall::LooseInt(int index) const {
    // Stricter than Int about the type: the string "12" gives 0 here, while Int reads it as 12.
    return lua_type(m_L, index) == LUA_TNUMBER ? ToInt32(lua_tonumber(m_L, index)) : 0;
}

// Entries past resultCount are left from earlier calls and reused with their string buffers.
// Record and lease are cleared so that no old loan lingers; number and bytes may be stale, since
// kind decides which one is read. The reference holds only until the next call, which may move the
// vector.
ScriptValue& ScriptCall::Next() {
    if (m_host.resultCount == m_host.results.size())
        m_host.results.emplace_back();
    ScriptValue& value = m_host.results[m_host.resultCount++];
    value.record = nullptr;
    value.lease.reset();
    return value;
}

void ScriptCall::ReturnBytes(std::string_view bytes) {
    ScriptValue& value = Next();
    value.kind = ScriptValue::Kind::Bytes;
    value.bytes.assign(bytes.data(), bytes.size());
}

void ScriptCall::ReturnNumber(double number) {
    ScriptValue& value = Next();
    value.kind = ScriptValue::Kind::Number;
    value.number = number;
}

void ScriptCall::ReturnRecord(CLuaObject* record, std::weak_ptr<const void> lease) {
    ScriptValue& value = Next();
    value.kind = ScriptValue::Kind::Record;
    value.record = record;
    value.lease = std::move(lease);
}

int RunBound(lua_State* L, ScriptBody body) {
    ScriptHostState& host = *HostOf(L);
    host.resultCount = 0;
    host.outcome = ScriptHostState::Outcome::Results;
    try {
        ScriptCall call(L, host);
        body(call);
    } catch (const ScriptArgError& error) {
        host.outcome = ScriptHostState::Outcome::ArgError;
        host.argIndex = error.index;
        host.argExpected = error.expected;
    } catch (const ScriptRaise& error) {
        host.outcome = ScriptHostState::Outcome::Raise;
        host.raise = error.message;
    } catch (...) {
        host.outcome = ScriptHostState::Outcome::Platform;
    }
    return FinishBound(L, host);
}

int RaisePlatformFailure(lua_State* L) {
    ScriptHostState& host = *HostOf(L);
    host.platformFailure = true;
    // A count of 1 makes the hook run at every instruction. Hooks belong to a single Lua thread,
    // so when a coroutine fails the main thread needs its own; otherwise coroutine.resume would
    // just return false there and the script would go on.
    lua_sethook(L, StopHook, LUA_MASKCOUNT, 1);
    if (host.mainThread && host.mainThread != L)
        lua_sethook(host.mainThread, StopHook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, kPlatformFailure);
    return lua_error(L);
}

}  // namespace lua_tinker
