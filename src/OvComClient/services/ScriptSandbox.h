// The libraries of a script state (internal to the script host).
//   base (with coroutine), os, table, string, math, in this order;
//   os keeps clock, date, difftime and time; string has no dump; the base library has no dofile
//   and no loadfile, and its loadstring and load refuse a binary chunk (first byte 0x1B);
//   the debug library is not opened: a table "debug" holds only traceback.
#pragma once

#include <cstddef>

struct lua_State;

namespace lua_tinker {

// Runs inside the protected registration of a new state.
void OpenScriptLibraries(lua_State* L);
// luaL_loadbuffer, except that a binary chunk is refused with the load error "binary chunks are
// not accepted" (LUA_ERRSYNTAX, the message pushed).
int LoadScriptChunk(lua_State* L, const char* bytes, size_t length, const char* name);

}  // namespace lua_tinker
