// The standard libraries of a script state, cut down to what a script from a user or an imported
// site rule may use: no file or process access, no bytecode.
#include "OvComClient/services/ScriptSandbox.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <initializer_list>

namespace lua_tinker {

namespace {

constexpr char kBinaryRefused[] = "binary chunks are not accepted";

bool IsBinary(const char* bytes, size_t length) {
    return length > 0 && bytes[0] == LUA_SIGNATURE[0];
}

// Loads the bytes; a binary chunk is refused with nil and the message, like a load error.
int LoadChecked(lua_State* L, const char* bytes, size_t length, const char* name) {
    int status = IsBinary(bytes, length) ? (lua_pushstring(L, kBinaryRefused), LUA_ERRSYNTAX)
                                         : luaL_loadbuffer(L, bytes, length, name);
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// loadstring(text [, chunkname])
int SafeLoadString(lua_State* L) {
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, bytes);
    return LoadChecked(L, bytes, length, name);
}

// load(reader [, chunkname]): the pieces are gathered first, so the first byte can be judged.
int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    lua_pushliteral(L, "");
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        lua_concat(L, 2);
    }
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 3, &length);
    return LoadChecked(L, bytes, length, name);
}

// debug.traceback([message [, level]]): the message and the stack from the level on (1, the
// caller, by default), in the form of Lua's own traceback.
int Traceback(lua_State* L) {
    if (lua_gettop(L) >= 1 && !lua_isstring(L, 1) && !lua_isnil(L, 1)) {
        lua_settop(L, 1);
        return 1;
    }
    int level = static_cast<int>(luaL_optinteger(L, 2, 1));
    lua_settop(L, 1);
    if (lua_isnil(L, 1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "");
    } else {
        lua_pushliteral(L, "\n");
        lua_concat(L, 2);
    }
    lua_pushliteral(L, "stack traceback:");
    lua_concat(L, 2);
    lua_Debug ar;
    for (int shown = 0; lua_getstack(L, level, &ar); ++level, ++shown) {
        if (shown == 22) {
            lua_pushliteral(L, "\n\t...");
            lua_concat(L, 2);
            break;
        }
        lua_getinfo(L, "Snl", &ar);
        lua_pushfstring(L, "\n\t%s:", ar.short_src);
        if (ar.currentline > 0)
            lua_pushfstring(L, "%d:", ar.currentline);
        else
            lua_pushliteral(L, "");
        if (*ar.namewhat != '\0')
            lua_pushfstring(L, " in function '%s'", ar.name);
        else if (*ar.what == 'm')
            lua_pushliteral(L, " in main chunk");
        else if (*ar.what == 'C' || *ar.what == 't')
            lua_pushliteral(L, " ?");
        else
            lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
        lua_concat(L, 4);
    }
    return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void ClearFields(lua_State* L, const char* table, std::initializer_list<const char*> names) {
    lua_getglobal(L, table);
    for (const char* name : names) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

}  // namespace

void OpenScriptLibraries(lua_State* L) {
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);

    ClearFields(L, LUA_OSLIBNAME, {"execute", "exit", "getenv", "remove", "rename", "setlocale", "tmpname"});
    ClearFields(L, LUA_STRLIBNAME, {"dump"});
    ClearFields(L, "_G", {"dofile", "loadfile"});
    lua_register(L, "loadstring", SafeLoadString);
    lua_register(L, "load", SafeLoad);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, Traceback);
    lua_setfield(L, -2, "traceback");
    lua_setglobal(L, LUA_DBLIBNAME);
}

int LoadScriptChunk(lua_State* L, const char* bytes, size_t length, const char* name) {
    if (IsBinary(bytes, length)) {
        lua_pushstring(L, kBinaryRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, bytes, length, name);
}

}  // namespace lua_tinker
