// The spider's script host through real Lua: its twenty functions as tables, the two entry forms
// (a stored script, a script file) and a script-driven site gathered by the module's crawler.
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"
#include "OvSpiderMod/engine/script/SpiderScriptClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "common/AppLogCapture.h"
#include "common/HeldPageServer.h"
#include "common/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A GUI host that answers the script dialogs as set and keeps what they were asked.
class AnsweringGuiHost : public IGuiHost {
public:
    HWND GetMainWindow() override { return nullptr; }
    int IsWindow(HWND) override { return 0; }
    int MessageBox(HWND, const wchar_t*, const wchar_t*, unsigned int) override { return IDOK; }
    // Joins the four texts with '|' in the order received, so one string comparison shows that
    // none was swapped or dropped. Returning 1 marks the dialog as answered, and only then does
    // the code text matter to the caller.
    int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile, const wchar_t* headers,
                     const wchar_t* postData, CString& code) override {
        asked = CString(imageAddress) + L"|" + imageFile + L"|" + headers + L"|" + postData;
        code = L"K7Q";
        return 1;
    }
    int RunBrowserDialog(const wchar_t* address, const wchar_t* script, CString& result) override {
        asked = CString(address) + L"|" + script;
        result = L"browsed";
        return 1;
    }
    // Hands back no text. The seconds are recorded as they reach the host, so a default put in for
    // the script's value shows here and not in the script's reply.
    int RunAutoLogonDialog(const wchar_t* address, const wchar_t* userField, const wchar_t* passwordField,
                           const wchar_t* form, const wchar_t* user, const wchar_t* password,
                           int seconds) override {
        asked = CString(FormatText(L"%s|%s|%s|%s|%s|%s|%d", CString(address), CString(userField),
                                   CString(passwordField), CString(form), CString(user), CString(password),
                                   seconds));
        return 1;
    }
    // Holds only the latest question, because each dialog overwrites it. A test that makes several
    // calls empties it in between.
    CString asked;
};

// The message of an error document; empty text for any other reply.
CString ReplyError(const CString& reply) {
    // The reply is parsed as an error document first. A normal script result does not read as a
    // failed one, so it gives empty text and callers can test for an error with IsEmpty().
    COXXMLReturnError error(reply.GetString());
    return error.IsSuccessed() ? CString() : CString(error.GetErrorString());
}

}  // namespace

// Adds to the crawler's world the folders that scripts may touch and short ways to run Lua. Most
// tests build a Lua expression, run it in a fresh host and compare the text that comes back.
class ScriptFunctionsTest : public CrawlerWorld {
protected:
    void SetUp() override {
        CrawlerWorld::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the scratch folder is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* folder : {"appdat", "apptmp", "script"})
            fs::create_directories(m_folder.path() / folder);
    }
    void TearDown() override {
        // A test's GUI host is a local object that is gone by the time TearDown runs, so the
        // application must drop its pointer before the base class shuts anything down.
        app.SetGuiHost(nullptr);
        CrawlerWorld::TearDown();
    }

    // main() of a new spider host with body; its answer.
    static CString RunMain(const CString& body) {
        // A parser for each call keeps Lua globals of one script out of the next. The body is
        // pasted in as it stands, so it must bring its own return.
        SpiderKParser::COvScriptParser parser;
        return parser.RunScript(L"function main(a, b, c) " + body + L" end", L"main", L"", L"", L"");
    }
    // The results of expressions (the items of a Lua list) joined with '|'.
    static CString Joined(const CString& expressions) {
        // Lua keeps all results of a call only when it stands last in the list, and cuts earlier
        // calls to their first result. A function with two results therefore goes last and gives
        // "first|second". Items must be strings or numbers, or table.concat raises an error.
        return RunMain(L"return table.concat({" + expressions + L"}, '|')");
    }
    CString AppPath(const std::string& relative) const {
        return CString::FromUtf8((m_folder.path() / relative).string().c_str());
    }
    void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        // Binary mode keeps line ends and UTF-8 bytes exactly as given. The temporary stream is
        // closed at the end of the statement, so the file is complete when the function returns.
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_P(ScriptFunctionsTest, PageExtensionsAreSearchedInTheListAsText) {
    // The match is a plain substring search that ignores case: "ml" is found inside a longer
    // extension, "ASPX;" matches together with its separator, and empty text is found in any list.
    struct Row {
        const char* name;
        const wchar_t* extension;
        const wchar_t* expected;
    } rows[] = {
        {"page", L"html", L"1"}, {"program", L"exe", L"0"},      {"inside another", L"ml", L"1"},
        {"empty", L"", L"1"},    {"case and ;", L"ASPX;", L"1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunMain(CString(L"return IsCanSpiderURLFileExt('") + row.extension + L"')"), row.expected);
    }
    // The parameter replaces the default list instead of adding to it. 'html', accepted a moment
    // ago, is refused by the next call, so the list is not fixed at the first use.
    app.SetAppUserParam(L"SPIDERURLFILEEXT", L"pdf;");
    EXPECT_EQ(RunMain(L"return IsCanSpiderURLFileExt('html')"), L"0");
}

TEST_P(ScriptFunctionsTest, MakeDirByURLMakesFoldersUnderAScriptFolderRoot) {
    const CString root = AppPath("appdat/pages");
    const CString rootSlash = AppPath("appdat/pages/");
    // The file name is "index" when the address ends in a folder, and the bare name for a page
    // such as a.html. For list.asp it is a run of digits that cannot be foretold, hence the null.
    // Dot segments are dropped, not resolved: "../news/./../x/" becomes news/x/ below the root.
    struct Row {
        const char* name;
        const wchar_t* address;
        const wchar_t* root;
        CString folder;       // empty: refused
        const wchar_t* file;  // null: a sequence code
    } rows[] = {
        {"two folders", L"news/2010/", L"appdat/pages\\", rootSlash + L"news/2010/", L"index"},
        {"a page", L"news/a.html", L"appdat/pages", rootSlash + L"news/", L"a"},
        {"another extension", L"news/list.asp", L"appdat/pages", rootSlash + L"news/", nullptr},
        {"dot segments passed over", L"../news/./../x/", L"appdat/pages", rootSlash + L"news/x/", L"index"},
        {"marks removed", L"n*e?w<s>/", L"appdat/pages", rootSlash + L"news/", L"index"},
        {"no segment", L"", L"appdat/pages", rootSlash, L"index"},
        {"root outside the script folders", L"news/", L"script/pages", CString(), L""},
        {"root above the application", L"news/", L"../elsewhere", CString(), L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture is made anew for each row, so the count below sees only the warnings of this
        // row's call.
        AppLogCapture log;
        // The root goes in Lua long brackets because one row ends in a backslash. In a quoted
        // string that backslash would escape the closing quote and the script would not compile.
        CString reply = Joined(CString(L"MakeDirByURL('") + row.address + L"', [[" + row.root + L"]])");
        const auto lines = log.Lines();
        // A refusal must leave exactly one warning, and a success none. rfind with position 0 only
        // tests whether the line starts with the prefix.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("WARN\tMakeDirByURL", 0) == 0; }),
            row.folder.IsEmpty() ? 1 : 0);
        // A refusal still returns two texts, both empty, so the reply is "|" with the bar at 0. No
        // bar at all means the script itself failed, and the split below would make no sense.
        int bar = reply.Find(L'|');
        ASSERT_GE(bar, 0) << Utf8(reply);
        CString folder = reply.Left(bar), file = reply.Mid(bar + 1);
        EXPECT_EQ(folder, row.folder);
        if (row.folder.IsEmpty()) {
            EXPECT_EQ(file, L"");
            continue;
        }
        EXPECT_TRUE(fs::is_directory(ToFsPath(folder)));
        if (row.file) {
            EXPECT_EQ(file, row.file);
        } else {
            // all_of is true for empty text, so emptiness needs its own check.
            EXPECT_FALSE(file.IsEmpty());
            EXPECT_TRUE(std::all_of(file.str().begin(), file.str().end(), [](wchar_t c) {
                return iswdigit(c);
            })) << Utf8(file);
        }
    }
    EXPECT_FALSE(fs::exists(m_folder.path() / "script" / "pages"));
    EXPECT_FALSE(fs::exists(m_folder.path().parent_path() / "elsewhere"));
    // This is where the dot segment row would land if they were resolved: from appdat/pages,
    // "../news/./../x/" goes up to appdat, into news, back out and into x.
    EXPECT_FALSE(fs::exists(m_folder.path() / "appdat" / "x"));
    EXPECT_TRUE(fs::is_directory(ToFsPath(root)));
}

TEST_P(ScriptFunctionsTest, RandomValuesComeFromOneEngine) {
    CString reply =
        RunMain(L"local t = {} for i = 1, 1000 do t[i] = Random01String() end return table.concat(t, ' ')");
    CStringArray values;
    COXStringHelper::Split(reply, L" ", values);
    // Fatal, because the checks that follow mean little if the script failed and the reply is an
    // error text.
    ASSERT_EQ(values.GetSize(), 1000);
    std::set<std::wstring> distinct;
    for (const CString& value : values) {
        double number = wcstod(value.GetString(), nullptr);
        EXPECT_GE(number, 0.0) << Utf8(value);
        EXPECT_LT(number, 1.0) << Utf8(value);
        EXPECT_EQ(value.GetLength(), 18) << Utf8(value);  // "0." and sixteen digits
        distinct.insert(value.str());
    }
    // Sixteen random digits practically never repeat in 1000 draws, so the bound is loose. It is
    // there to catch a generator that starts over at each call and hands out the same value in a
    // row.
    EXPECT_GT(distinct.size(), 900u);

    CString error;
    EXPECT_EQ(RunMain(L"return GetRandomIconID(3)"), L"0");  // no legend table
    ASSERT_EQ(config->ExecuteSQL(L"CREATE TABLE SYSLEGEND (LEGENDID INT, APPUSEFLAG INT)", &error, nullptr),
              1)
        << Utf8(error);
    ASSERT_EQ(config->ExecuteSQL(L"INSERT INTO SYSLEGEND VALUES (7, 0)", &error, nullptr), 1) << Utf8(error);
    EXPECT_EQ(RunMain(L"return GetRandomIconID(3)"), L"0");  // no enabled legend
    ASSERT_EQ(config->ExecuteSQL(L"INSERT INTO SYSLEGEND VALUES (8, 1), (9, 1)", &error, nullptr), 1)
        << Utf8(error);
    // Sixty draws from two enabled legends miss one of them with a chance of about 2 in 2^60 if
    // both are equally likely, so the comparison with the full set is not left to luck. Legend 7
    // must stay out because its flag is 0.
    CString icons =
        RunMain(L"local t = {} for i = 1, 60 do t[i] = GetRandomIconID(i) end return table.concat(t, ' ')");
    CStringArray ids;
    COXStringHelper::Split(icons, L" ", ids);
    std::set<std::wstring> seen;
    for (const CString& id : ids)
        seen.insert(id.str());
    EXPECT_EQ(seen, (std::set<std::wstring>{L"8", L"9"}));
}

TEST_P(ScriptFunctionsTest, DialogsAreQuestionsToTheGuiHost) {
    // Headless: cancelled at once.
    EXPECT_EQ(Joined(L"ExecuteHtml('http://a.example/', 'go()'), ShowCheckCodeDialog('p', 'f', 'h', 'd'), "
                     L"AutoLogonWebSite('u', 'n', 'w', 'f', 'me', 'pw', 7)"),
              L"||7");

    AnsweringGuiHost host;
    app.SetGuiHost(&host);
    // The last two rows belong together: the script gets its own seventh argument back, 7 or 0,
    // while the host is told 7 or 20. The default changes only the wait, not the answer.
    struct Row {
        const char* name;
        const wchar_t* call;
        const wchar_t* reply;
        const wchar_t* asked;
    } rows[] = {
        {"browser", L"ExecuteHtml('http://a.example/', 'go()')", L"browsed", L"http://a.example/|go()"},
        {"check code, four texts in order", L"ShowCheckCodeDialog('pic', 'file', 'hdr', 'post')", L"K7Q",
         L"pic|file|hdr|post"},
        {"log-on answers its seventh argument", L"AutoLogonWebSite('u', 'n', 'w', 'f', 'me', 'pw', 7)", L"7",
         L"u|n|w|f|me|pw|7"},
        {"no waiting time waits 20 s", L"AutoLogonWebSite('u', 'n', 'w', 'f', 'me', 'pw', 0)", L"0",
         L"u|n|w|f|me|pw|20"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a call that never reached the host could pass on the text left by the row
        // before.
        host.asked.Empty();
        EXPECT_EQ(RunMain(CString(L"return ") + row.call), row.reply);
        EXPECT_EQ(host.asked, row.asked);
    }
}

TEST_P(ScriptFunctionsTest, SitesSheetsAndAttachmentsGoThroughTheFacade) {
    EXPECT_EQ(RunMain(L"return StartWebSiteSpider('')"), L"1");
    EXPECT_EQ(RunMain(L"return AddNewSpiderWebSite('')"), L"0");
    EXPECT_EQ(Joined(L"GetSpiderSheetID('RES_NEWS'), GetSpiderSheetID('RES_NONE'), GetSpiderSheetID('')"),
              L"50|0|0");

    CString id = RunMain(
        L"return AddSpiderScriptSite('<ROOT><SHEETID>50</SHEETID><SITEURL>http://s.example/</SITEURL>"
        L"<SITENAME>scripted</SITENAME><SCRIPTFILEPATH>script/s.lua</SCRIPTFILEPATH></ROOT>')");
    ASSERT_GT(COXStringHelper::ParseINT(id), 0) << Utf8(id);
    CString error;
    // Reads the site back through the facade, so the checks see what was stored and not what the
    // script passed in.
    SiteRulePtr site(Facade()->ReadSpiderSiteInfo(COXStringHelper::ParseINT(id), 1, &error));
    ASSERT_NE(site, nullptr) << Utf8(error);
    // The properties name no method. AddSpiderScriptSite sets 2 itself, the same value that marks
    // the script-driven site further down.
    EXPECT_EQ(site->GetSpiderMethod(), 2);
    EXPECT_EQ(site->GetSiteName(), L"scripted");
    EXPECT_EQ(site->GetScriptFilePath(), L"script/s.lua");
    EXPECT_EQ(site->GetSYSRESID(), 50);
    // A new site's page list is scanned once, as a new rule's initial value says.
    EXPECT_EQ(site->GetScanSitePageOnce(), 1);

    // Without a current site only the script folders take downloads.
    struct Row {
        const char* name;
        // "appdat/../../a.jpg" begins with an allowed folder but ends above the application, so
        // the path has to be judged after its dot segments are resolved. With method 2 a web
        // address is accepted here, which the folder check would otherwise refuse.
        CString savePath;
        const wchar_t* method;
        bool refused;
    } rows[] = {
        {"outside", AppPath("script/a.jpg"), L"0", true},
        {"climbing out", L"appdat/../../a.jpg", L"1", true},
        {"in a script folder", L"apptmp/a.jpg", L"0", false},
        {"link only", L"http://f.example/a.jpg", L"2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString method(row.method);
        CString reply =
            Joined(L"AddDownloadAttachment('<ROOT><FILEURL>http://127.0.0.1:1/a.jpg</FILEURL><SAVEPATH>" +
                   row.savePath + L"</SAVEPATH><SAVEMETHOD>" + method + L"</SAVEMETHOD></ROOT>')");
        // No file server is set up for the loopback address, so an accepted row may still report a
        // failed download. Only the folder refusal must be absent from its reply.
        if (row.refused)
            EXPECT_EQ(reply, L"0|save path outside the allowed folders");
        else
            EXPECT_EQ(reply.Find(L"outside the allowed"), -1) << Utf8(reply);
    }
}

// A site group comes from the configuration's template into the application database's table;
// the same group asked for again is the one made.
TEST_P(ScriptFunctionsTest, SiteGroupsAreFoundOrMade) {
    Exec(
        L"CREATE TABLE SYSITEMINFO (ITEMID INT PRIMARY KEY, PARENTID INT, ITEMNAME VARCHAR(50), SHEETID "
        L"INT)");
    // The three fields with ChkExistFlag decide together whether a group is already there. Parent
    // 0, the same name and sheet 50 find the first row again, while another name alone makes a new
    // one.
    metadata.AddTemplate(TemplateRow(90, L"RES_SYSITEMINFO", L"频道", L"SYSITEMINFO"),
                         DictRow(L"SYSITEMINFO", L"ITEMID", L"ITEMNAME"),
                         {Field(1, L"ITEMID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                          Field(2, L"PARENTID", 2, 0, {{L"ChkExistFlag", L"1"}}),
                          Field(3, L"ITEMNAME", 0, 50, {{L"ChkExistFlag", L"1"}}),
                          Field(4, L"SHEETID", 2, 0, {{L"ChkExistFlag", L"1"}})},
                         0);
    // The template was added after the services were set up, so anything they have cached must go
    // before a script asks for it.
    ResetServiceCaches();
    const CString call =
        L"return "
        L"AddSpiderItem('<ROOT><PARENTID>0</PARENTID><ITEMNAME>要闻</ITEMNAME><SHEETID>50</SHEETID></ROOT>')";
    const CString made = RunMain(call);
    EXPECT_GT(COXStringHelper::ParseINT(made), 0) << Utf8(made);
    EXPECT_EQ(RunMain(call), made);
    EXPECT_NE(RunMain(L"return AddSpiderItem('<ROOT><PARENTID>0</PARENTID><ITEMNAME>地方</ITEMNAME>"
                      L"<SHEETID>50</SHEETID></ROOT>')"),
              made);
}

TEST_P(ScriptFunctionsTest, StoredScriptsAndScriptFiles) {
    const CString script = L"function main(a, b, c) return a .. b .. c end";
    const CString stored = DataEncrypt::COXDataEncrypt::EncryptStringByDes(script, L"brantelhof");
    // RunScript tells the two forms apart by a space: text without one is taken as a stored script
    // and decrypted, text with one is run as Lua. The stored form must therefore contain none, or
    // the next check would test the wrong path.
    ASSERT_EQ(stored.Find(L' '), -1);
    SpiderKParser::COvScriptParser parser;
    EXPECT_EQ(parser.RunScript(stored, L"main", L"x", L"y", L"z"), L"xyz");
    SpiderKParser::COvScriptParser plain;
    // One added space turns the same text into plain Lua, which does not compile, so an error
    // document comes back.
    EXPECT_FALSE(ReplyError(plain.RunScript(stored + L" ", L"main", L"x", L"y", L"z")).IsEmpty());
    SpiderKParser::COvScriptParser empty;
    EXPECT_EQ(empty.RunScript(L"", L"main", L"x", L"y", L"z"), L"");

    // The caller passes only WHO. The script also reads PAM_SCRIPTFILEPATH, so the first row
    // proves that RunScriptFile puts the path into the parameters before main runs.
    WriteFile(
        m_folder.path() / "script" / "run.lua",
        "function main(p) return GetValueBetweenTag(p, '<PAM_SCRIPTFILEPATH>', '</PAM_SCRIPTFILEPATH>') "
        ".. '|' .. GetValueBetweenTag(p, '<WHO>', '</WHO>') end");
    struct Row {
        const char* name;
        CString path;
        // A missing file gives an empty reply, but a path that exists and yields no content, here
        // a folder, gives an error document. The "error:" prefix keeps such a message apart from
        // ordinary script output.
        CString reply;
    } rows[] = {
        {"a file", AppPath("script/run.lua"), AppPath("script/run.lua") + L"|\u4e2d\u6587"},
        {"missing", AppPath("script/none.lua"), CString()},
        {"unreadable", AppPath("script"), CString(L"error:\u6267\u884c\u811a\u672c\u5185\u5bb9\u4e3a\u7a7a")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpiderKParser::COvScriptParser host;
        CString reply = host.RunScriptFile(row.path, L"main", L"<ROOT><WHO>\u4e2d\u6587</WHO></ROOT>");
        CString error = ReplyError(reply);
        EXPECT_EQ(error.IsEmpty() ? reply : L"error:" + error, row.reply);
    }
}

TEST_P(ScriptFunctionsTest, ScriptDrivenSiteQueuesFetchesAndStores) {
    // The start page has no links, so the articles can reach the queue only through the script's
    // AddSpiderURL calls.
    SetLinks("/start", {});
    CString base = WUrl("");
    CString lua;
    // The address is the only thing filled in, and any other percent sign in the Lua text would
    // have to be doubled. The four functions run inside the crawler, out of the test's reach, so
    // they leave their findings in application parameters that are read after the run.
    lua.Format(
        L"local base = '%s'\n"
        L"function StartSite(url, name, params)\n"
        L"  SetAppRunTimeParam('T_START', name)\n"
        L"  SetAppRunTimeParam('T_OUTSIDE', AddDownloadAttachment('<ROOT><FILEURL>' .. base .. "
        L"'/f.jpg</FILEURL><SAVEPATH>script/f.jpg</SAVEPATH></ROOT>'))\n"
        L"  local id, err = AddDownloadAttachment('<ROOT><FILEURL>' .. base .. "
        L"'/f.jpg</FILEURL><SAVEPATH>sitefiles/f.jpg</SAVEPATH></ROOT>')\n"
        L"  SetAppRunTimeParam('T_INSIDE', err)\n"
        L"  return ''\n"
        L"end\n"
        L"function ParseWebSiteHtml(url, page, params)\n"
        L"  local a = AddSpiderURL(1, base .. '/article/1', 'first', '', '', '')\n"
        L"  local b = AddSpiderURL(0, base .. '/article/2', 'second', '', '', '')\n"
        L"  local again = AddSpiderURL(0, base .. '/article/2', 'second', '', '', '')\n"
        L"  SetAppRunTimeParam('T_QUEUED', table.concat({a, b, again, HasSpiderURL(base .. '/article/1', '', "
        L"''),"
        L" HasSpiderURL(base .. '/article/9', '', '')}, ','))\n"
        L"  return ''\n"
        L"end\n"
        L"function ParseWebPageHtml(url, page, extra)\n"
        L"  AddSpiderRecord(url, 'page', 2, '<ROOT><TITLE>' .. url .. '</TITLE><BODY>' .. page .. "
        L"'</BODY></ROOT>')\n"
        L"  return ''\n"
        L"end\n"
        L"function EndSite(url, name, params)\n"
        L"  SetAppRunTimeParam('T_END', name)\n"
        L"  return ''\n"
        L"end\n",
        base.GetString());
    WriteFile(m_folder.path() / "script" / "site.lua", Utf8(lua));
    // Method 2 hands the site to the script file. The site's own save folder, sitefiles, is what
    // lets a download go there during the run, although it is none of the script folders.
    int id = AddSite(L"scr", "/start",
                     {{L"SpiderMethod", L"2"},
                      {L"ScriptFilePath", L"script/site.lua"},
                      {L"AttFileSaveMode", L"0"},
                      {L"AttFileSaveFolder", L"sitefiles"}});
    ASSERT_GT(id, 0);
    ASSERT_EQ(Start({static_cast<UINT>(id)}), 1);
    // The crawl runs apart from the test, so parameters, page counts and table rows may be read
    // only after the run has ended.
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));

    EXPECT_EQ(app.GetAppUserParam(L"T_START", L""), L"scr site");
    // In order: article 1 queued, article 2 queued, article 2 refused as a duplicate, article 1
    // known, article 9 unknown.
    EXPECT_EQ(app.GetAppUserParam(L"T_QUEUED", L""), L"1,1,0,1,0");
    EXPECT_EQ(app.GetAppUserParam(L"T_END", L""), L"scr site");
    EXPECT_EQ(app.GetAppUserParam(L"T_OUTSIDE", L""), L"0");
    // Only the folder refusal is ruled out; how the download itself ended is left open.
    EXPECT_NE(app.GetAppUserParam(L"T_INSIDE", L""), L"save path outside the allowed folders");
    EXPECT_EQ(Count("/start"), 1);
    EXPECT_EQ(Count("/article/1"), 1);
    // Fetched once although the script offered it twice.
    EXPECT_EQ(Count("/article/2"), 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS"), L"2");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS WHERE TITLE = '" + WUrl("/article/2") + L"'"), L"1");
}

// Site properties that were no XML property document (elements without a root, one element alone)
// read as an empty bag, and AddSpiderScriptSite stored a site without address, name or sheet.
TEST_P(ScriptFunctionsTest, ScriptSitePropertiesThatDoNotReadStoreNoSite) {
    struct Row {
        const char* name;
        const wchar_t* values;
    } rows[] = {
        {"no root", L"<SHEETID>50</SHEETID><SITEURL>http://s.example/</SITEURL>"},
        {"one element", L"<SITEURL>http://s.example/</SITEURL>"},
        {"not markup", L"SITEURL=http://s.example/"},
    };
    // Compared with the count before the calls, so rows that the fixture may have put there do no
    // harm.
    const CString sites = Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunMain(CString(L"return AddSpiderScriptSite('") + row.values + L"')"), L"0");
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSPIDERSITE"), sites);
    }
}

// The spider's host writes through the same checks as the platform's: links already in a script
// folder carry neither a file, an attachment nor a page folder out of it.
TEST_P(ScriptFunctionsTest, SpiderFileFunctionsNeverFollowALinkOut) {
    ScratchFolder outside;
    // CopyFile needs a source that exists, or its 0 could come from a missing file and say nothing
    // about the link.
    WriteFile(m_folder.path() / "apptmp" / "a.txt", "a");
    fs::create_directories(m_folder.path() / "appdat" / "pages");
    // The target does not exist, so a check that follows the link finds nothing there, yet opening
    // it for writing would create new.txt in the outside folder.
    fs::create_symlink(outside.path() / "new.txt", m_folder.path() / "apptmp" / "dangling");
    fs::create_symlink(outside.path(), m_folder.path() / "appdat" / "pages" / "out");
    // The last row shows that the link spoils only paths that go through it: a folder beside it
    // under the same root is still made.
    struct Row {
        const char* name;
        CString expressions;
        CString expected;
    } rows[] = {
        {"WriteToFile onto a link to a file not made yet", L"WriteToFile('apptmp/dangling', 'x')", L"0"},
        {"CopyFile onto it", L"CopyFile('apptmp/a.txt', 'apptmp/dangling')", L"0"},
        {"an attachment saved onto it",
         L"AddDownloadAttachment('<ROOT><FILEURL>http://127.0.0.1:1/a.jpg</FILEURL><SAVEPATH>apptmp/dangling"
         L"</SAVEPATH><SAVEMETHOD>0</SAVEMETHOD></ROOT>')",
         L"0|save path outside the allowed folders"},
        {"page folders through a folder link", L"MakeDirByURL('out/sub/deeper/', 'appdat/pages')", L"|"},
        {"page folders beside it", L"MakeDirByURL('news/a.html', 'appdat/pages')",
         AppPath("appdat/pages/news/") + L"|a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString reply = Joined(row.expressions);
        EXPECT_EQ(reply, row.expected) << Utf8(reply);
    }
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing is written outside";
}

// The module's exit takes the script HTTP client while a script on another thread is in the
// middle of a fetch: the fetch is stopped and the client outlives the script's use of it.
TEST_P(ScriptFunctionsTest, ExitWhileAScriptFetchesThroughTheModuleClient) {
    HeldPageServer server;
    StartSpiderScriptClient();
    const CString script = L"function main(a, b, c) return table.concat({GetHtmlFromURL('" + server.Url() +
                           L"', '', '')}, '|') end";
    // Written by the other thread and read here only after join(), which is what makes the access
    // without a lock correct.
    CString reply;
    std::thread running([&] {
        SpiderKParser::COvScriptParser parser;
        reply = parser.RunScript(script, L"main", L"", L"", L"");
    });
    // Not an ASSERT: leaving the test here would destroy a thread that is still joinable, which
    // ends the whole process. Waiting for the request makes sure that the stop falls in the middle
    // of the fetch.
    EXPECT_TRUE(server.WaitForRequest());
    StopSpiderScriptClient();
    running.join();
    // The address followed by an empty page: the stopped fetch returned to Lua as a normal result,
    // and the script ran on to its end.
    EXPECT_EQ(reply, server.Url() + L"|");
    StartSpiderScriptClient();  // for the tests after this one
}

ORVO_SPIDER_APP_SUITE(ScriptFunctionsTest);
