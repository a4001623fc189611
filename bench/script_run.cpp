// Script run benchmark: N runs (default 20,000) of one small script ("function main(p) return p
// end") through COXScriptParser::RunScript, a new parser each run as the callers make them. The
// peer does the floor of one run on a bare Lua 5.1 state: luaL_newstate, the same five libraries,
// luaL_loadbuffer, the call and lua_close. The sides alternate rounds; each side's best round
// counts. Also prints the runs per second of a script that fills a COXRecordSet of 20 records and
// reads them back (no peer). Prints "ratio: X" last: the peer's time over ours (higher is better).
// Usage: bench_script_run [runs] [rounds]
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OvComClient/services/OXScriptParser.h"

#include "BenchSupport.h"

namespace {

const char kScript[] = "function main(p) return p end";
const wchar_t kWideScript[] = L"function main(p) return p end";
const wchar_t kRecordScript[] =
    L"function main(p)\n"
    L"  local s = COXRecordSet()\n"
    L"  for i = 1, 20 do\n"
    L"    local r = s:GetAt(s:AddRecord(''))\n"
    L"    r:SetValue('ID', i) r:SetValue('TITLE', 'title ' .. i) r:SetValue('URL', 'http://h/' .. i)\n"
    L"  end\n"
    L"  local n = 0\n"
    L"  for i = 0, s:GetCount() - 1 do n = n + #s:GetAt(i):GetValue('TITLE') end\n"
    L"  return n\n"
    L"end\n";

size_t g_sink = 0;

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void RunBare(int runs) {
    for (int i = 0; i < runs; ++i) {
        lua_State* L = luaL_newstate();
        OpenLibrary(L, luaopen_base, "");
        OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
        OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
        OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
        OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
        if (luaL_loadbuffer(L, kScript, std::strlen(kScript), "lua_tinker::dobuffer()") == 0 &&
            lua_pcall(L, 0, 1, 0) == 0) {
            lua_pop(L, 1);
            lua_getglobal(L, "main");
            lua_pushstring(L, "param");
            if (lua_pcall(L, 1, 1, 0) == 0) {
                size_t length = 0;
                lua_tolstring(L, -1, &length);
                g_sink += length;
            }
        }
        lua_close(L);
    }
}

void RunOurs(int runs, const wchar_t* script) {
    for (int i = 0; i < runs; ++i) {
        lua_tinker::COXScriptParser parser;
        g_sink += static_cast<size_t>(parser.RunScript(script, L"main", L"param").GetLength());
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    int runs = argc > 1 ? std::atoi(argv[1]) : 20000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (runs <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_script_run [runs] [rounds]\n");
        return 2;
    }
    {
        lua_tinker::COXScriptParser parser;
        if (parser.RunScript(kWideScript, L"main", L"param") != L"param" ||
            parser.RunScript(kRecordScript, L"main", L"") == L"") {
            std::fprintf(stderr, "the scripts do not run\n");
            return 1;
        }
    }
    std::vector<double> best =
        bench::BestOfAlternateRounds(rounds, {[&] { RunOurs(runs, kWideScript); }, [&] { RunBare(runs); }});
    int recordRuns = std::max(1, runs / 4);
    double records = bench::Time([&] { RunOurs(recordRuns, kRecordScript); });
    std::printf("runs: %d, best of %d rounds\n", runs, rounds);
    std::printf("ours (COXScriptParser::RunScript): %.3f s, %.0f runs/s\n", best[0], runs / best[0]);
    std::printf("peer (bare Lua 5.1 state):         %.3f s, %.0f runs/s\n", best[1], runs / best[1]);
    std::printf("record set of 20 records: %.0f runs/s\n", recordRuns / records);
    std::printf("(checksum %zu)\n", g_sink);
    std::printf("ratio: %.2f\n", best[1] / best[0]);
    return 0;
}
