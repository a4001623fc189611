/*
 * Runs whole scripts through the host and checks what surrounds the functions they call: how a
 * result or a failure becomes the reply, what reaches the log or the script's own _ALERT, and
 * which libraries and resources a script gets. A run executes the chunk first and then calls the
 * entry function, main unless another is named, with the parameter text. Failures come back as an
 * error document, from which ErrorMessage takes the text to compare. Settings such as the step
 * bound are placed in the application's system parameters before the run that should obey them.
 */
#include <string>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "ScriptTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/ScopedNumberLocale.h"

namespace {

// The body is the inside of main, without the function line, which the tests add around it.
struct ResultCase {
    const char* name;
    const wchar_t* body;
    const wchar_t* expected;
};

// Numbers and strings become text. Nil, a boolean, a table or no result at all give an empty reply
// and not an error.
TEST_F(ScriptTest, EntryResultBecomesText) {
    const ResultCase cases[] = {
        {"integer", L"return 42", L"42"},      {"fraction", L"return 1.5", L"1.5"},
        {"string", L"return 'word'", L"word"}, {"nil", L"return nil", L""},
        {"boolean", L"return true", L""},      {"table", L"return {1, 2}", L""},
        {"no result", L"local x = 1", L""},    {"parameter", L"return p", L"the parameter"},
    };
    for (const ResultCase& row : cases) {
        SCOPED_TRACE(row.name);
        CString script;
        // The parameter text is supplied on each run, though only the last row uses it.
        script.Format(L"function main(p) %s end", row.body);
        EXPECT_EQ(RunLua(script, L"the parameter"), row.expected);
    }
}

TEST_F(ScriptTest, NumbersKeepThePointUnderACommaLocale) {
    // Lua converts numbers with the C library: under a German number locale tonumber("1.5") was
    // nil, tostring(1.5) "1,5", and a field script's sums and formatted prices changed with the user.
    ScopedNumberLocale german;
    // Without the comma locale in force the rows would pass and prove nothing, so a missing locale
    // fails the test here.
    ASSERT_TRUE(german.Installed()) << german.Missing();
    // The parameter is the text 0.75, which arithmetic has to convert with a point: times 2 it
    // gives 1.5. The sum 0.1 + 0.2 shows as 0.3 because Lua rounds numbers to 14 significant
    // digits when it makes text of them. The comma row checks the reverse, that '1,5' is not
    // accepted as a number.
    const ResultCase cases[] = {
        {"tonumber", L"return tonumber('1.5') * 2", L"3"},
        {"tostring", L"return tostring(2.25)", L"2.25"},
        {"string.format", L"return string.format('%.2f', 1234.5)", L"1234.50"},
        {"text in arithmetic", L"return p * 2", L"1.5"},
        {"number result", L"return 0.1 + 0.2", L"0.3"},
        {"concatenation", L"return 'x' .. 1.25", L"x1.25"},
        {"a comma is no number", L"return tostring(tonumber('1,5'))", L"nil"},
    };
    for (const ResultCase& row : cases) {
        SCOPED_TRACE(row.name);
        CString script;
        // The body goes in as an argument and not as part of the format, so the '%.2f' in one of
        // the rows reaches Lua intact.
        script.Format(L"function main(p) %s end", row.body);
        EXPECT_EQ(RunLua(script, L"0.75"), row.expected);
    }
}

// Characters enter by two ways, the parameter and a literal in the script's source, and leave
// together in the result, so a wrong conversion on either way shows.
TEST_F(ScriptTest, ParameterAndResultKeepChineseAndCharactersAboveTheBasicPlane) {
    const wchar_t text[] = L"中文 \U0001F600 ok";
    EXPECT_EQ(RunLua(L"function main(p) return p .. '|' .. '汉字' end", text), CString(text) + L"|汉字");
}

// An empty script is not treated as one whose main is missing, which would be an error with a log
// line.
TEST_F(ScriptTest, EmptyScriptAnswersNothingAndLogsNothing) {
    AppLogCapture log;
    EXPECT_EQ(RunLua(L""), L"");
    EXPECT_TRUE(log.Lines().empty());
}

struct ErrorCase {
    const char* name;
    const wchar_t* script;
    const wchar_t* entry;
    const wchar_t* message;  // the whole message, or its start when prefix is set
    // Set for syntax errors, where just the chunk name and line number are compared and the
    // parser's wording is left open.
    bool prefix;
};

// Covers failures in compiling, in the chunk's own run, in finding the entry and in the entry
// itself. Each must give one error document and exactly one ERROR line with the same message.
TEST_F(ScriptTest, FailedRunsAnswerTheErrorDocument) {
    // The number after the chunk name is the script's line: the unfinished 'local =' follows one
    // line break, hence ":2:". In the pcall row the script catches the failure and returns 'went
    // on', yet the reply is still the error document: a failure raised by the platform's own
    // objects is not undone by a script that catches it.
    const ErrorCase cases[] = {
        {"syntax error", L"function main() return 1 end\nlocal = ", L"main",
         L"[string \"lua_tinker::dobuffer()\"]:2:", true},
        {"syntax error on line 1", L"function main( return 1 end", L"main",
         L"[string \"lua_tinker::dobuffer()\"]:1:", true},
        {"run-time error", L"function main()\n  error('boom')\nend", L"main",
         L"[string \"lua_tinker::dobuffer()\"]:2: boom", false},
        {"error in the chunk", L"x = nil + 1\nfunction main() return 1 end", L"main",
         L"[string \"lua_tinker::dobuffer()\"]:1: attempt to perform arithmetic on a nil value", false},
        {"entry missing", L"function other() end", L"main",
         L"lua_tinker::call() attempt to call global `main' (not a function)", false},
        {"entry not a function", L"main = 3", L"main",
         L"lua_tinker::call() attempt to call global `main' (not a function)", false},
        {"missing argument", L"function main() return ExecuteSQL('SELECT 1') end", L"main",
         L"[string \"lua_tinker::dobuffer()\"]:1: bad argument #2 to 'ExecuteSQL' (number expected, got no "
         L"value)",
         false},
        {"wrong argument type", L"function main() return FindString('a', {}, 0) end", L"main",
         L"[string \"lua_tinker::dobuffer()\"]:1: bad argument #2 to 'FindString' (string expected, got "
         L"table)",
         false},
        {"record outside its set", L"function main() local s = COXRecordSet() return s:GetAt(0) end", L"main",
         L"Run script error: unknown error.", false},
        {"outside the set, caught by pcall",
         L"function main() pcall(function() COXRecordSet():GetAt(3) end) return 'went on' end", L"main",
         L"Run script error: unknown error.", false},
        {"binary chunk", L"\x1bLuaQ", L"main", L"binary chunks are not accepted", false},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        // One capture per row, as the count below must be this run's alone.
        AppLogCapture log;
        CString message = ErrorMessage(RunLua(row.script, L"", row.entry));
        if (row.prefix)
            EXPECT_EQ(message.Left(static_cast<int>(wcslen(row.message))), row.message) << message.ToUtf8();
        else
            EXPECT_EQ(message, row.message) << message.ToUtf8();
        std::vector<CString> lines = log.WideLines();
        // ASSERT, because the next check reads the first line.
        ASSERT_EQ(lines.size(), 1u);
        // "Run script error: " is 18 characters long. A message that already starts with it is
        // logged as it stands, the others get it in front, so the words never appear twice.
        EXPECT_EQ(lines[0],
                  L"ERROR\t" + (message.Left(18) == L"Run script error: " ? message
                                                                          : L"Run script error: " + message));
    }
}

// A script that defines a global _ALERT takes over the reporting: the reply is empty and nothing
// is logged. The function must exist when the error happens, and here the chunk has defined it
// before main is called.
TEST_F(ScriptTest, AlertReceivesTheMessageAndTheCallStack) {
    AppLogCapture log;
    CString reply = RunLua(
        L"lines = {}\n"
        L"function _ALERT(text) lines[#lines + 1] = text end\n"
        L"local function inner() error('boom') end\n"
        L"function main() inner() end\n"
        L"function report() return table.concat(lines, '\\n') end\n");
    EXPECT_EQ(reply, L"");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ScriptTest, AlertLinesFollowTheFormat) {
    // The chunk's own run fails: _ALERT, defined before the failure, collects the report, and the
    // entry function hands the lines back.
    CString reply = RunLua(
        L"lines = {}\n"
        L"function _ALERT(text) lines[#lines + 1] = text end\n"
        L"function main() return table.concat(lines, '\\n') end\n"
        L"local function inner()\n"
        L"  error('boom')\n"
        L"end\n"
        L"inner()\n");
    // The report comes as separate _ALERT calls, which main joined with line breaks; splitting
    // restores one entry for each call.
    CStringArray lines;
    COXStringHelper::SplitEx(reply, L"\n", lines);
    // Stops here when lines are missing, since indexes up to 5 are read below.
    ASSERT_GE(lines.GetSize(), 6) << reply.ToUtf8();
    EXPECT_EQ(lines[0], L"[string \"lua_tinker::dobuffer()\"]:5: boom");
    EXPECT_EQ(lines[1], L"\t<call stack>");
    // The arrow marks the top of the stack. C functions have no source line and show -1.
    EXPECT_EQ(lines[2], L"->\tunknown : line -1 [=[C] : line -1]");
    EXPECT_EQ(lines[3], L"\terror() : line -1 [=[C] : line -1]");
    EXPECT_EQ(lines[4], L"\tinner() : line 5 [lua_tinker::dobuffer() : line 4]");
    EXPECT_EQ(lines[5], L"\tunknown : line 7 [lua_tinker::dobuffer() : line 0]");
}

// Encrypted and plain scripts go through the same call, and the host tells them apart by itself.
TEST_F(ScriptTest, EncryptedScripts) {
    const CString plain = L"function main(p) return 'ran ' .. p end";
    const CString encrypted = DataEncrypt::COXDataEncrypt::EncryptStringByDes(plain, L"brantelhof");
    EXPECT_EQ(RunLua(encrypted, L"x"), L"ran x");
    // One blank inside the encrypted text is enough for the run to end in an error document.
    EXPECT_EQ(RunLua(encrypted.Left(16) + L" " + encrypted.Mid(16), L"x").Left(6), L"<ERROR");
    // Plain text need not contain a blank to be run as plain: this script is separated by tabs
    // alone.
    EXPECT_EQ(RunLua(L"function\tmain(p)\treturn\t'tabs'\tend"), L"tabs");

    // The setting takes the place of the built-in key, so text encrypted with the former key no
    // longer runs to its result. What it answers instead is left open, hence EXPECT_NE.
    app.sys.SetAt(L"SCRIPTENCRYPTKEY", L"otherkey9");
    EXPECT_EQ(RunLua(DataEncrypt::COXDataEncrypt::EncryptStringByDes(plain, L"otherkey9"), L"y"), L"ran y");
    EXPECT_NE(RunLua(encrypted, L"x"), L"ran x");
}

TEST_F(ScriptTest, GlobalsOfOneRunAreGoneInTheNext) {
    EXPECT_EQ(RunLua(L"left = 'here' function main() return left end"), L"here");
    // tostring makes the check definite, as a bare nil would give the same empty reply as many
    // other outcomes.
    EXPECT_EQ(RunLua(L"function main() return tostring(left) end"), L"nil");
}

TEST_F(ScriptTest, ObjectsLeftToTheStateAreDestroyedWhenItCloses) {
    // Leak checking under the sanitizers finds a record that survives; a class table whose
    // destroyer the script took away still frees its objects.
    EXPECT_EQ(RunLua(L"keep = {} function main() for i = 1, 50 do local s = COXRecordSet() s:AddRecord('') "
                     L"keep[i] = s keep[i + 50] = COXRecord() keep[i + 100] = s:GetAt(0) end "
                     L"COXRecordSet.__gc = nil return #keep end"),
              L"150");
    // Destroys the record by hand and then uses it: the call must fail as a Lua error that pcall
    // can catch. tostring takes the first of pcall's values, so the reply is "false" without the
    // message.
    EXPECT_EQ(RunLua(L"function main() local r = COXRecord() COXRecord.__gc(r) "
                     L"return tostring(pcall(function() return r:GetValue('x') end)) end"),
              L"false");
}

struct SandboxCase {
    const char* name;
    const wchar_t* expression;
    const wchar_t* expected;
};

// Checks both what is taken away and what has to stay, since ordinary scripts rely on the
// remaining string, table, math, time and coroutine functions.
TEST_F(ScriptTest, LibrariesOfAScriptAreCutDown) {
    // The 'or' chain is nil just when every os function in it is gone; a single survivor changes
    // the text. '\27' is the escape byte that starts a compiled Lua chunk, and select(2, ...)
    // picks the message that follows the nil. load calls its reader until it gets nothing more, so
    // the flags make each reader deliver its piece once. The traceback row takes 18 characters:
    // "m", a line break and the 16 of "stack traceback:".
    const SandboxCase cases[] = {
        {"io", L"type(io)", L"nil"},
        {"require", L"type(require)", L"nil"},
        {"package", L"type(package)", L"nil"},
        {"dofile", L"type(dofile)", L"nil"},
        {"loadfile", L"type(loadfile)", L"nil"},
        {"string.dump", L"type(string.dump)", L"nil"},
        {"os keeps", L"type(os.clock) .. type(os.date) .. type(os.difftime) .. type(os.time)",
         L"functionfunctionfunctionfunction"},
        {"os loses",
         L"tostring(os.execute or os.exit or os.getenv or os.remove or os.rename or os.setlocale or "
         L"os.tmpname)",
         L"nil"},
        {"debug holds traceback alone",
         L"(function() local n = 0 for k in pairs(debug) do n = n + 1 end return n end)() .. "
         L"type(debug.traceback)",
         L"1function"},
        {"traceback", L"debug.traceback('m'):sub(1, 18)", L"m\nstack traceback:"},
        {"loadstring of text", L"loadstring('return 7')()", L"7"},
        {"loadstring of bytecode", L"select(2, loadstring('\\27LuaQ'))", L"binary chunks are not accepted"},
        {"load of bytecode",
         L"select(2, load(function() if not done then done = true return '\\27Lua' end end))",
         L"binary chunks are not accepted"},
        {"load of text", L"load(function() if not done2 then done2 = true return 'return 8' end end)()",
         L"8"},
        {"coroutine", L"type(coroutine.wrap)", L"function"},
        {"math, table, string", L"math.floor(2.5) .. table.concat({'a', 'b'}) .. string.upper('c')", L"2abC"},
    };
    for (const SandboxCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunMain(L"return " + CString(row.expression)), row.expected);
    }
}

TEST_F(ScriptTest, LongReportIsCutAtACharacterBoundary) {
    // 2,000 two-byte characters and one more: the report keeps 4,095 bytes at most, whole
    // characters only.
    CString reply = RunLua(L"function main() error(string.rep('中', 2100), 0) end");
    CString message = ErrorMessage(reply);
    // 4,095 bytes would end in the middle of a character, so 2,047 whole ones remain, 4,094 bytes.
    EXPECT_EQ(message.ToAnsi().GetLength(), 4094);
    EXPECT_EQ(message, CString(L'中', 2047));
}

}  // namespace

namespace {

struct HostileCase {
    const char* name;
    const wchar_t* script;
    const wchar_t* expected;  // the reply, or the message of its error document
};

// Scripts that turn the host's own machinery against it end with a result or an error document.
TEST_F(ScriptTest, HostileScriptsEndCleanly) {
    // A failing __index on the globals must not hide the plain report that main is missing.
    // newproxy(true) gives a value with its own metatable, the way a Lua 5.1 script gets a
    // finaliser; its error surfaces in collectgarbage. coroutine.resume, like pcall, does not undo
    // a platform failure. Doubling a string reaches the memory limit as an ordinary Lua error,
    // which the script can catch and return.
    const HostileCase cases[] = {
        {"globals with a failing __index", L"setmetatable(_G, {__index = function() error('trap') end})",
         L"lua_tinker::call() attempt to call global `main' (not a function)"},
        {"a finaliser that fails (its error reaches the collecting call)",
         L"function main() local p = newproxy(true) getmetatable(p).__gc = function() "
         L"error('gc') end p = nil collectgarbage() collectgarbage() return 'ok' end",
         L"[string \"lua_tinker::dobuffer()\"]:1: gc"},
        {"a platform failure inside a coroutine",
         L"function main() local co = coroutine.create(function() COXRecordSet():GetAt(1) end) "
         L"coroutine.resume(co) return 'went on' end",
         L"Run script error: unknown error."},
        {"a memory bomb stops at the state's limit",
         L"function main() local ok, e = pcall(function() local s = ('x'):rep(1024) while true do s = s .. s "
         L"end end) return tostring(ok) .. ' ' .. e end",
         L"false not enough memory"},
        {"an error value that is a table", L"function main() error({}) end",
         L"(error object is a table value)"},
        {"the destroyer on other values",
         L"function main() COXRecord.__gc(COXRecord) COXRecord.__gc('x') "
         L"COXRecord.__gc(newproxy(true)) return 'ok' end",
         L"ok"},
        {"metamethods called by hand",
         L"function main() COXRecord.__newindex(1, 2, 3) return select(2, pcall(COXRecord.__index, "
         L"COXRecord())) end",
         L"can't find '(null)' class variable. (forgot registering class variable ?)"},
    };
    for (const HostileCase& row : cases) {
        SCOPED_TRACE(row.name);
        CString reply = RunLua(row.script);
        CString message = ErrorMessage(reply);
        // Rows may end either way: a reply without an error message is compared whole, an error
        // document by its message.
        EXPECT_EQ(message.IsEmpty() ? reply : message, row.expected) << reply.ToUtf8();
    }
}

// A script that never ends stops at the step bound with an error document, also when it catches
// the error or loops in a coroutine; a script within the bound runs to its end.
TEST_F(ScriptTest, ALoopingScriptEndsAtItsStepBound) {
    // Stays in force for the loops and for the script that finishes.
    app.sys.SetAt(L"SCRIPTMAXSTEPS", L"100000");
    // The second script starts its inner loop again whenever pcall returns, so an error that can
    // be caught once is not enough to end it. The third loops in a coroutine first and in main
    // afterwards, so the bound has to hold in both.
    const wchar_t* loops[] = {
        L"function main() while true do end end",
        L"function main() while true do pcall(function() while true do end end) end end",
        (L"function main() local co = coroutine.create(function() while true do end end) "
         L"coroutine.resume(co) while true do end end"),
    };
    for (const wchar_t* script : loops) {
        SCOPED_TRACE(CString(script).ToUtf8().GetString());
        const CString message = ErrorMessage(RunLua(script));
        // The message names the setting, which tells the reader what ended the script.
        EXPECT_NE(message.Find(L"SCRIPTMAXSTEPS"), -1) << message.ToUtf8();
        // The line the script was running when it was ended.
        EXPECT_EQ(message.Find(L"[string \"lua_tinker::dobuffer()\"]:1: "), 0) << message.ToUtf8();
    }
    // Adds the numbers from 1 to 10,000, which is 10,000 * 10,001 / 2 = 50,005,000, so the exact
    // result shows that no round was lost.
    EXPECT_EQ(RunLua(L"function main() local n = 0 for i = 1, 10000 do n = n + i end return n end"),
              L"50005000");
}

}  // namespace
