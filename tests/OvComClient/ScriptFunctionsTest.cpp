/*
 * Calls the functions a script can use for text, encodings, dates, application parameters, message
 * boxes and files, each from Lua source run through the ScriptTest fixture, and compares the text
 * that comes back. Plain calls sit in tables: a row's name labels a failure, its expression is
 * run, and its expected text is matched exactly. The file tests also arrange files and links on
 * disk before the runs and look at the disk and the log afterwards, since a reply of 0 alone does
 * not show that nothing was written.
 */
#include <sys/stat.h>

#include <filesystem>

#include "ScriptTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/FakeGuiHost.h"

namespace {

// One table row. A call with two results fills both places of the joined text: GetStringBetweenTag
// gives "2|<B>x</b>" for a hit and "-1|" for a miss, where the second result is empty.
struct FunctionCase {
    const char* name;
    const wchar_t* expression;  // results joined with '|'
    const wchar_t* expected;
};

// Runs each row's expression as the result of main, all results joined with '|'.
void ExpectRows(const FunctionCase* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const FunctionCase& row = rows[i];
        // All rows share the one EXPECT_EQ below, so the trace is what tells which row failed.
        SCOPED_TRACE(row.name);
        CString reply = RunJoined(row.expression);
        // EXPECT rather than ASSERT, so that a mismatch in one row does not keep the later rows
        // from running.
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
}

// Takes the row count from the array's type, so a table can grow without a count to keep in step.
// The call inside has two arguments and therefore reaches the overload above, not this template
// again.
template <size_t N>
void ExpectRows(const FunctionCase (&rows)[N]) {
    ExpectRows(rows, N);
}

// Positions differ by function. FindString counts characters: in '中文\U0001F600abc' the text 'abc'
// is at 3, the emoji counting as one. GetStringBetweenTag counts GB18030 bytes: one '中' before the
// tag puts it at 2. In the regular expressions a backslash is escaped twice, once for C++ and once
// for Lua, so four in the source reach the pattern as one.
TEST_F(ScriptTest, TextFunctions) {
    // Numbers are cut, not rounded: 31 January plus 2.9 days counts as 2 and gives day 02, minus
    // 2.9 gives day 29, joined "0229". In the NaN row 0/0 reads as 0, a search with case, which
    // answers -1; 1e300 stays non-zero, a search ignoring case, which answers 1; joined "-11". For
    // 'x=1\r\n2\n3' the line ends have to go before matching, as \d+ would otherwise stop after
    // the 1.
    const FunctionCase rows[] = {
        {"ReadParamValue", L"ReadParamValue('a=1;B=2;c', 'b')", L"2"},
        {"ReadParamValue, no such name", L"ReadParamValue('a=1;B=2;c', 'd')", L""},
        {"ReadParamValue, piece without value", L"ReadParamValue('a=1;B=2;c', 'c')", L""},
        {"ReadParamValue, value with '='", L"ReadParamValue('x=a=b', 'X')", L"a=b"},
        {"FindString ignoring case", L"FindString('hello world', 'WORLD', 1)", L"6"},
        {"FindString with case", L"FindString('hello world', 'WORLD', 0)", L"-1"},
        {"FindString counts characters", L"FindString('中文\U0001F600abc', 'abc', 0)", L"3"},
        {"GetStringLength", L"GetStringLength('中文\U0001F600')", L"3"},
        {"ReplaceString", L"ReplaceString('a-b-c', '-', '+')", L"a+b+c"},
        {"ReplaceString, empty old", L"ReplaceString('abc', '', '+')", L"abc"},
        {"GetStringBetweenTag, GB18030 bytes", L"GetStringBetweenTag('中<B>x</b>y', '<b>', '</B>', 0)",
         L"2|<B>x</b>"},
        {"GetStringBetweenTag, start past the tag", L"GetStringBetweenTag('<b>x</b>', '<b>', '</b>', 1)",
         L"-1|"},
        {"GetStringBetweenTag, no end tag", L"GetStringBetweenTag('<b>x', '<b>', '</b>', 0)", L"-1|"},
        {"GetStringBetweenTag, negative start", L"GetStringBetweenTag('<b>x</b>', '<b>', '</b>', -1)",
         L"-1|"},
        {"GetValueBetweenTag", L"GetValueBetweenTag('<p>a <i>b</i>&nbsp;c</p>', '<p>', '</p>')", L"a b c"},
        {"GetValueBetweenTag keeps blanks", L"GetValueBetweenTag('[&nbsp;x&nbsp;]', '[', ']')", L" x "},
        {"GetValueBetweenTag, no suffix", L"GetValueBetweenTag('[x', '(', ')')", L""},
        {"GetMatchExprValue cleans line ends", L"GetMatchExprValue('x=1\\r\\n2\\n3', 'x=(\\\\d+)')", L"123"},
        {"GetMatchExprString cleans ideographic spaces", L"GetMatchExprString('a\u3000b', 'a  b')", L"a  b"},
        {"GetMatchExprString, no match", L"GetMatchExprString('abc', '\\\\d')", L""},
        {"ReplaceMatchExprString trims", L"ReplaceMatchExprString(' a1b2 ', '\\\\d', '')", L"ab"},
        {"GetAbsoluteURL", L"GetAbsoluteURL('http://h/a/b.html', '../c.html')", L"http://h/c.html"},
        {"GetFileNameFromURL", L"GetFileNameFromURL('http://h/a/b.html')", L"b.html"},
        {"a number as text", L"FindString(12345, 34, 0)", L"2"},
        {"a numeric string as number", L"FindString('abc', 'C', '1')", L"2"},
        {"RandomString", L"#RandomString('5', 1)", L"5"},
        {"numbers truncate toward zero",
         L"GetDateTimeValue('2010-01-31 10:00:00', 1, 2.9, 0, '%d') .. "
         L"GetDateTimeValue('2010-01-31 10:00:00', 1, -2.9, 0, '%d')",
         L"0229"},
        {"NaN reads 0, a huge number saturates",
         L"FindString('aB', 'b', 0/0) .. FindString('aB', 'b', 1e300)", L"-11"},
        {"BuildSQLUpdate", L"BuildSQLUpdate()", L""},
    };
    ExpectRows(rows);
}

// Method names are matched without regard to case, and a name that is not listed hands the text
// back unchanged, for encoding and decoding alike.
TEST_F(ScriptTest, EncodingFunctions) {
    // The '#' row measures bytes inside Lua: '中' in UTF-8 is three bytes, so the script holds the
    // raw encoding and not text converted back. Decoding '中' as UTF-8 when its bytes are ANSI
    // leaves it as it was. The hash of an empty string is empty, which is why that row's expected
    // text ends in a slash.
    const FunctionCase rows[] = {
        {"URL encoding, lower-case method", L"EncodeString('a b', 'to_urlencode')", L"a%20b"},
        {"URL encoding", L"EncodeString('a b', 'TO_URLENCODE')", L"a%20b"},
        {"unlisted method", L"EncodeString('a b', 'TO_NOTHING') .. DecodeString('c d', 'x')", L"a bc d"},
        {"UTF-8 bytes reach the script", L"#EncodeString('中', 'to_utf8')", L"3"},
        {"UTF-8 round trip", L"DecodeString(EncodeString('中\U0001F600', 'TO_UTF8'), 'from_utf8')",
         L"中\U0001F600"},
        {"UTF-8 decoding of ANSI bytes", L"DecodeString('中', 'FROM_UTF8')", L"中"},
        {"Base64", L"EncodeString('abc', 'to_base64') .. DecodeString('YWJj', 'from_base64')", L"YWJjabc"},
        {"MD5", L"EncodeString('abc', 'TO_MD5')", L"900150983CD24FB0D6963F7D28E17F72"},
        {"hash", L"EncodeString('abc', 'to_hash') .. '/' .. MakeHashCode('abc') .. '/' .. MakeHashCode('')",
         L"A9993E364706816ABA3E25717850C26C9CD0D89D/A9993E364706816ABA3E25717850C26C9CD0D89D/"},
        {"UTF-8 URL", L"DecodeString(EncodeString('中 a', 'TO_UTF8URL'), 'FROM_UTF8URL')", L"中+a"},
        {"Unicode URL", L"DecodeString(EncodeString('中a', 'TO_UNICODEURL'), 'FROM_UNICODEURL')", L"中a"},
    };
    ExpectRows(rows);
}

// The arguments are the start time, the direction (1 forward, 0 back), the amount, the unit (0
// days, 1 hours, 2 minutes, 3 seconds) and the format. An empty format gives the full date and
// time. A unit outside these leaves the time alone, and text that is no date is returned as it
// came.
TEST_F(ScriptTest, DateFunctions) {
    // Carries are part of the check: 31 January plus a day is 1 February, and 10:00 plus 90
    // minutes is 11:30. An empty start means the current time, which no fixed text can match, so
    // that row tests the shape with a Lua pattern and reduces the outcome to "true".
    const FunctionCase rows[] = {
        {"a day on", L"GetDateTimeValue('2010-01-31 10:00:00', 1, 1, 0, '')", L"2010-02-01 10:00:00"},
        {"an hour back", L"GetDateTimeValue('2010-01-31 10:00:00', 0, 1, 1, '')", L"2010-01-31 09:00:00"},
        {"minutes and seconds",
         L"GetDateTimeValue('2010-01-31 10:00:00', 1, 90, 2, '%H:%M') .. ' ' .. "
         L"GetDateTimeValue('2010-01-31 10:00:00', 0, 1, 3, '%H:%M:%S')",
         L"11:30 09:59:59"},
        {"unknown unit", L"GetDateTimeValue('2010-01-31 10:00:00', 1, 5, 9, '')", L"2010-01-31 10:00:00"},
        {"not a date", L"GetDateTimeValue('nonsense', 1, 1, 0, '')", L"nonsense"},
        {"now",
         L"tostring(GetDateTimeValue('', 0, 0, 0, ''):match('^%d%d%d%d%-%d%d%-%d%d %d%d:%d%d:%d%d$') ~= nil)",
         L"true"},
    };
    ExpectRows(rows);
}

// The first argument chooses the kind of reply: 0 makes an error document carrying the text as its
// message, 1 a document with PAM_RESULT 1 and no error message.
TEST_F(ScriptTest, ReturnScriptErrorAnswersResultOrErrorDocument) {
    EXPECT_EQ(ErrorMessage(RunLua(L"function main() return ReturnScriptError(0, 'refused') end")),
              L"refused");
    CString ok = RunLua(L"function main() return ReturnScriptError(1, 'fine') end");
    EXPECT_EQ(Param(ok, L"PAM_RESULT"), L"1");
    EXPECT_EQ(ErrorMessage(ok), L"");
}

TEST_F(ScriptTest, ParametersAndMessageBoxGoThroughTheApplication) {
    // The name is set as 'ScriptP' and read as 'SCRIPTP', so case must not matter. The missing
    // parameter adds an empty string, leaving just "v1".
    EXPECT_EQ(
        RunLua(L"function main() SetAppRunTimeParam('ScriptP', 'v1') return GetAppRunTimeParam('SCRIPTP') .. "
               L"GetAppRunTimeParam('missing') end"),
        L"v1");
    // Looks past the script functions: the value has to be in the application's user parameters,
    // not merely in the script's own state.
    EXPECT_EQ(app.user.GetValue(L"SCRIPTP"), L"v1");
    EXPECT_EQ(RunLua(L"function main() return GetAppFilePath() end"), folder.Folder());
    // With no text found for the identifier, the second argument is the answer.
    EXPECT_EQ(RunLua(L"function main() return GetLanguageString('ID_X', '缺省') end"), L"缺省");
}

// An application whose boxes a FakeGuiHost records, with a main window.
class BoxApp : public FakeWinApp {
public:
    IGuiHost* GetGuiHost() override { return &boxes; }
    // A made-up handle, used to recognise the owner the box is given.
    HWND GetMainWindow() override { return FakeGuiHost::Window(5); }
    FakeGuiHost boxes;
};

TEST_F(ScriptTest, MessageBoxShowsTheTextAsItIs) {
    BoxApp boxApp;
    // Has to come before the run, since MessageBox finds its GUI host and owner window through
    // this pointer.
    gOXWinApp = &boxApp;
    EXPECT_EQ(RunLua(L"function main() MessageBox('100%s done %d') return 'shown' end"), L"shown");
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(boxApp.boxes.Boxes().size(), 1u);
    const FakeGuiHost::Box box = boxApp.boxes.Boxes()[0];
    // The percent signs must survive: text passed on as a format string would have %s and %d
    // replaced.
    EXPECT_EQ(box.text, L"100%s done %d");
    EXPECT_EQ(box.caption, L" - 提示");
    EXPECT_EQ(box.owner, FakeGuiHost::Window(5));
    EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
}

// Like FunctionCase, but the expression is a CString because two rows contain absolute paths known
// only at run time.
struct FileCase {
    const char* name;
    CString expression;
    const wchar_t* expected;
};

// By default a script may write below apptmp and appdat, and may also read in the application
// folder. The rows share one folder and depend on their order: a.txt is written first, then read
// and copied to appdat/b.txt, which the delete row removes.
TEST_F(ScriptTest, FileFunctionsStayInTheirFolders) {
    ScratchFolder outside;
    PutBytes(outside / L"secret.txt", "secret");
    PutBytes(folder / L"config.txt", "config");
    // Makes a path that looks as if it lies in apptmp but resolves elsewhere, so comparing the
    // path's text would not be enough to refuse it.
    std::filesystem::create_symlink(outside.path(), folder.path() / "apptmp" / "out");
    CString outsideFile = outside / L"secret.txt";
    CString readOutside;
    // The brackets make an empty read visible as "[]".
    readOutside.Format(L"'[' .. ReadFromFile('%s') .. ']'", outsideFile.GetString());
    CString writeOutside;
    writeOutside.Format(L"WriteToFile('%s', 'x')", (outside / L"new.txt").GetString());

    // Joined digits are read one call at a time. "11a" is a successful write, a successful copy
    // and the new content, so the copy replaced 'old'. "100" in the folders row is a nested folder
    // made, then refusals for one in the application folder and for an empty path.
    const FileCase rows[] = {
        {"write in apptmp", L"WriteToFile('apptmp/a.txt', 'a')", L"1"},
        {"read it back", L"ReadFromFile('apptmp/a.txt')", L"a"},
        {"read in the application folder", L"ReadFromFile('config.txt')", L"config"},
        {"write in the application folder", L"WriteToFile('config.txt', 'x')", L"0"},
        {"climb out with ../", L"WriteToFile('../escape.txt', 'x')", L"0"},
        {"climb to the application folder", L"WriteToFile('apptmp/../config.txt', 'x')", L"0"},
        {"read outside, absolute", readOutside, L"[]"},
        {"write outside, absolute", writeOutside, L"0"},
        {"read through a link leading out", L"'[' .. ReadFromFile('apptmp/out/secret.txt') .. ']'", L"[]"},
        {"write through a link leading out", L"WriteToFile('apptmp/out/new.txt', 'x')", L"0"},
        {"copy onto an existing file",
         L"WriteToFile('appdat/b.txt', 'old') .. CopyFile('apptmp/a.txt', 'appdat/b.txt') .. "
         L"ReadFromFile('appdat/b.txt')",
         L"11a"},
        {"copy into the application folder", L"CopyFile('apptmp/a.txt', 'copy.txt')", L"0"},
        {"copy from outside", L"CopyFile('apptmp/out/secret.txt', 'apptmp/stolen.txt')", L"0"},
        {"folders",
         L"CreateDirectory('appdat/sub/deeper') .. CreateDirectory('newdir') .. CreateDirectory('')", L"100"},
        {"delete", L"DeleteFile('appdat/b.txt') .. DeleteFile('config.txt') .. DeleteFile('apptmp/none')",
         L"100"},
        {"empty paths", L"WriteToFile('', 'x') .. '[' .. ReadFromFile('') .. ']'", L"0[]"},
    };
    // Created before the loop so that it captures the warnings of all the rows.
    AppLogCapture log;
    for (const FileCase& row : rows) {
        SCOPED_TRACE(row.name);
        CString reply = RunMain(L"return " + row.expression);
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
    }
    EXPECT_EQ(TakeBytes(folder / L"config.txt"), "config");
    EXPECT_EQ(TakeBytes(outside / L"secret.txt"), "secret");
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "new.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "newdir"));
    // Relative paths start at the application folder, so '../escape.txt' would have landed in its
    // parent.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.txt"));
    bool warned = false;
    for (const CString& line : log.WideLines())
        warned = warned || line == L"WARN\tWriteToFile: the path ../escape.txt is outside the script folders";
    EXPECT_TRUE(warned);

    std::filesystem::create_directories(folder.path() / "mine");
    // The setting replaces the default folders instead of adding to them: the write to 'mine'
    // succeeds and the one to apptmp now fails, hence "10". Entries are split at semicolons, the
    // blank after one does no harm, and they may be relative or absolute.
    app.sys.SetAt(L"SCRIPTFILEFOLDERS", L"mine; " + (outside.Folder()));
    EXPECT_EQ(
        RunLua(
            L"function main() return WriteToFile('mine/x.txt', 'x') .. WriteToFile('apptmp/x.txt', 'x') end"),
        L"10");
    // The same link that was refused above can now be read through, because its target lies in a
    // listed folder.
    EXPECT_EQ(RunLua(L"function main() return ReadFromFile('apptmp/out/secret.txt') end"), L"secret");
}

// Links already in a script folder never carry a write out of it: a link as the file's own name
// (even to a file not made yet), or as one of its folders, is refused with a WARN line.
TEST_F(ScriptTest, WritesNeverFollowALinkOutOfTheScriptFolders) {
    namespace fs = std::filesystem;
    ScratchFolder outside;
    PutBytes(outside / L"secret.txt", "secret");
    PutBytes(folder / L"apptmp/a.txt", "a");
    const fs::path tmp = folder.path() / "apptmp";
    // Opening this link for writing would create new.txt outside, although a check for an existing
    // target finds nothing there.
    fs::create_symlink(outside.path() / "new.txt", tmp / "dangling");
    fs::create_symlink(outside.path() / "secret.txt", tmp / "tofile");
    fs::create_symlink(outside.path(), tmp / "out");
    // A folder link with a missing target, which gets a warning of its own about the path's
    // folder.
    fs::create_symlink(outside.path() / "missing", tmp / "gone");
    fs::create_symlink(tmp / "a.txt", tmp / "inside");
    // A pipe has a name in the folder like a file, but opening one to write can block until a
    // reader appears.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);

    struct LinkCase {
        const char* name;
        const wchar_t* expression;
        const wchar_t* expected;
        const wchar_t* warning;  // the WARN line's end, or null for none
    };
    // The link to a.txt is refused even though its target is permitted: the rule concerns links as
    // such, not just where they lead. Copying a file onto itself answers 0 and must not empty it,
    // so the row reads the 'a' back.
    const LinkCase rows[] = {
        {"a link to a file not made yet", L"WriteToFile('apptmp/dangling', 'x')", L"0",
         L"WriteToFile: the path apptmp/dangling is a link, which a script does not write through"},
        {"a link to a file outside", L"WriteToFile('apptmp/tofile', 'x')", L"0",
         L"WriteToFile: the path apptmp/tofile is a link, which a script does not write through"},
        {"a link that stays inside", L"WriteToFile('apptmp/inside', 'x')", L"0",
         L"WriteToFile: the path apptmp/inside is a link, which a script does not write through"},
        {"a folder link leading out", L"WriteToFile('apptmp/out/new.txt', 'x')", L"0",
         L"WriteToFile: the path apptmp/out/new.txt is outside the script folders"},
        {"a folder link to a folder not made yet", L"WriteToFile('apptmp/gone/new.txt', 'x')", L"0",
         L"WriteToFile: the folder of the path apptmp/gone/new.txt is a link, which a script does not write "
         L"through"},
        {"a climb after a folder link", L"WriteToFile('apptmp/out/../escape.txt', 'x')", L"0",
         L"WriteToFile: the path apptmp/out/../escape.txt is outside the script folders"},
        {"a copy onto a link to a file not made yet", L"CopyFile('apptmp/a.txt', 'apptmp/dangling')", L"0",
         L"CopyFile: the path apptmp/dangling is a link, which a script does not write through"},
        {"a copy into a folder link", L"CopyFile('apptmp/a.txt', 'apptmp/out/copy.txt')", L"0",
         L"CopyFile: the path apptmp/out/copy.txt is outside the script folders"},
        {"a copy from a dangling link", L"CopyFile('apptmp/dangling', 'apptmp/copy.txt')", L"0", nullptr},
        {"a copy onto itself", L"CopyFile('apptmp/a.txt', 'apptmp/a.txt') .. ReadFromFile('apptmp/a.txt')",
         L"0a", nullptr},
        {"a pipe is no file", L"WriteToFile('apptmp/fifo', 'x')", L"0",
         L"WriteToFile: the path apptmp/fifo is not a regular file"},
        {"a folder made through a dangling folder link", L"CreateDirectory('apptmp/gone/sub')", L"0",
         nullptr},
        {"a plain file beside the links", L"WriteToFile('apptmp/b.txt', 'b') .. ReadFromFile('apptmp/b.txt')",
         L"1b", nullptr},
    };
    for (const LinkCase& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row, so that a warning from an earlier row cannot satisfy a
        // later one.
        AppLogCapture log;
        CString reply = RunMain(L"return " + CString(row.expression));
        EXPECT_EQ(reply, row.expected) << reply.ToUtf8();
        // A null warning leaves the log unchecked; it does not demand silence.
        if (row.warning) {
            bool warned = false;
            for (const CString& line : log.WideLines())
                warned = warned || line == L"WARN\t" + CString(row.warning);
            EXPECT_TRUE(warned) << "no WARN line " << CString(row.warning).ToUtf8();
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(outside.path()))
        left.push_back(entry.path().filename().string());
    // Comparing the whole listing catches a new file under any name, not just those the rows
    // mention.
    EXPECT_EQ(left, std::vector<std::string>{"secret.txt"}) << "nothing is written outside";
    EXPECT_EQ(TakeBytes(outside / L"secret.txt"), "secret");
    // The link 'inside' and the copy onto itself both aim at this file.
    EXPECT_EQ(TakeBytes(folder / L"apptmp/a.txt"), "a");
}

}  // namespace
