// The spider module's entry, its action object and its exit, in a headless spider application.

#include <filesystem>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/script/SpiderScriptClient.h"
#include "OvSpiderMod/engine/search/ISearchEngine.h"
#include "common/AppLogCapture.h"
#include "common/FakeGuiHost.h"
#include "common/SpiderAppWorld.h"
#include "common/TestModules.h"

namespace {

// A crawler that records what it is asked.
class RecordingCrawler : public CObject, public ISpiderClient {
public:
    int GetSpiderRunStatus() override { return 3; }
    // The text is kept exactly as it arrives, so a list such as "4,5" is one entry and the tests
    // can tell one start from two.
    int StartSpiderWebSitesByText(const wchar_t* ids) override {
        started.push_back(ids);
        return 1;
    }
    // The flag is stored as a number: 1 is a request to stop everything, 0 a request for the
    // current site only.
    int StopWebSiteSpider(BOOL stopAll) override {
        stops.push_back(stopAll);
        return 1;
    }
    std::vector<CString> started;
    std::vector<int> stops;
};

// The action object with the crawler's queue and run values and the downloader stood in for.
class TestExp : public COvSpiderModExp {
public:
    // The crawler argument is ignored. The number a test puts in queued decides whether the stop
    // action has to ask the user.
    int GetQueuedSiteCount(ISpiderClient*) override { return queued; }
    // Notes which crawler the action passed and gathers the values on this side, leaving the
    // crawler itself untouched. The bag is not cleared between calls, so one test can look at
    // values from several actions.
    int AppendSiteRunValues(ISpiderClient* crawler, COXObject& values) override {
        appendedTo = crawler;
        appended.Append(values);
        return 1;
    }
    // The throw comes before the recording, so a failed download leaves no entry in downloads.
    int DownloadWebFile(const CString& url, const CString& savePath) override {
        if (failDownloads)
            throw CException(L"disk full");
        downloads.push_back(url + L" -> " + savePath);
        return 1;
    }
    int queued = 0;
    bool failDownloads = false;
    // Null means no values have been handed over since the test last reset it.
    ISpiderClient* appendedTo = nullptr;
    COXObject appended;
    std::vector<CString> downloads;
};

// The ampersand has to go first. Replaced last, it would also hit the entities just made, and "<"
// would end as "&amp;lt;" instead of "&lt;". With this order "<A>1</A>" becomes
// "&lt;A&gt;1&lt;/A&gt;", which a parser gives back as plain text and not as child elements.
CString Escape(CString text) {
    text.Replace(L"&", L"&amp;");
    text.Replace(L"<", L"&lt;");
    text.Replace(L">", L"&gt;");
    return text;
}

using Pairs = std::vector<std::pair<const wchar_t*, CString>>;

// A caller-context document with the input parameters and the arguments.
CString Context(const Pairs& inputs, const Pairs& args = {}) {
    // Writes each pair as one element, in the order given. Only the value is escaped, so the names
    // must already be valid element names.
    auto bag = [](const Pairs& pairs) {
        CString text;
        for (const auto& [name, value] : pairs)
            text += CString(FormatText(L"<%s>%s</%s>", name, Escape(value), name));
        return text;
    };
    // The window number 77 is fixed here, and the stop test expects the same number as the owner
    // of the question box. With no arguments or no inputs the bag is empty, but its element is
    // still written.
    return L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><CURWND>77</CURWND><ARGS>" +
           bag(args) + L"</ARGS><INPUTPARAMS>" + bag(inputs) +
           L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
}

// How many lines of the log hold part.
int CountLines(const AppLogCapture& log, const std::string& part) {
    // Counts lines and not occurrences: a line that holds the text twice still adds one.
    int count = 0;
    for (const std::string& line : log.Lines())
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// Puts the recording crawler and the fake window host into the application around each test.
// Actions are called on the fixture's own exp, not on the object the module registered, so the
// overrides in TestExp take effect while the crawler is reached through the global set here.
class SpiderModExpTest : public SpiderAppWorld {
protected:
    void SetUp() override {
        SpiderAppWorld::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before the application is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&host);
        SetSpiderClient(&crawler);
    }
    // The application and the module hold plain pointers to members of this fixture. Both are
    // cleared before the base tears down, and before the members themselves are destroyed.
    void TearDown() override {
        SetSpiderClient(nullptr);
        app.SetGuiHost(nullptr);
        SpiderAppWorld::TearDown();
    }

    RecordingCrawler crawler;
    FakeGuiHost host;
    TestExp exp;
};

TEST_P(SpiderModExpTest, EntryRegistersTheServicesAndMakesTheFolders) {
    auto* module = dynamic_cast<COvSpiderModExp*>(app.QueryInterface(L"GUID_OVSPIDERMODULE"));
    EXPECT_EQ(module, GetSpiderModExp());
    EXPECT_NE(dynamic_cast<ISpiderObject*>(app.QueryInterface(L"GUID_OVSPIDEROBJECT")), nullptr);
    EXPECT_EQ(dynamic_cast<ISearchEngine*>(app.QueryInterface(L"GUID_OVSEARCHENGINE")), GetSearchEngine());
    // Without this check two null pointers would satisfy the comparison above.
    EXPECT_NE(GetSearchEngine(), nullptr);
    // The fixture has already put its own crawler in through SetSpiderClient, yet the registered
    // interface must still be the module's own spider. The cast to the interface gives both sides
    // the same pointer type.
    EXPECT_EQ(dynamic_cast<ISpiderClient*>(app.QueryInterface(L"GUID_OVSPIDERCLIENT")),
              static_cast<ISpiderClient*>(GetModuleSpider()));
    for (const char* folder : {"apptmp", "script"})
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.path() / folder)) << folder;
}

TEST_P(SpiderModExpTest, NamesReachTheirActionsAndOthersAreNotFound) {
    AppLogCapture log;
    // Names that must reach an action. They are called only with contexts that cannot be parsed,
    // so the check needs no sites, windows or scripts.
    const wchar_t* names[] = {
        L"CallAddNewSpiderSite",        L"CallModifySpiderSite",         L"CallStartSpiderWebSite",
        L"CallStopWebSiteSpider",       L"CallCreateSpiderLogList",      L"CallCreateSpiderTaskList",
        L"CallCreateDownloaderLogList", L"CallDownloadWebSiteFiles",     L"CallExecuteSpiderScript",
        L"CallInitializeSpiderMod",     L"CallCreateSiteFromRecord",     L"CallDeleteSpiderSite",
        L"CallResetSpiderSite",         L"CallEnableSpiderSite",         L"CallClearSpiderSite",
        L"CallBackupSpiderSiteToXML",   L"CallRestoreSpiderSiteFromXML", L"CallRetrieveBBSForumItems",
        L"CallAddNewBBSForumTempl",     L"CallModifyBBSForumTempl",      L"CallRunSpiderScript",
        L"CallRedownloadAttFile",       L"CallTestExtractWebPageValue",  L"CallSetSpiderRecordPresetValue",
        L"CallCreateWebSiteItemPanel",  L"CallCreateWebForumItemPanel",  L"CallSpiderModuleUnitTest",
        L"CallDeleteBBSForumTempl",     L"CallShowWebLogonDialog",       L"CallCreateSelectURLList"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(CString(name).ToUtf8().GetString());
        // An unclosed element and plain text are two ways for parsing to fail. Both must give an
        // empty answer and not an error document.
        EXPECT_EQ(exp.ActInvoke(name, L"<CALLERCONTEXTS><unclosed>"), L"");
        EXPECT_EQ(exp.ActInvoke(name, L"not xml"), L"");
    }
    // The broken contexts must not have started or stopped anything, and the log check that
    // follows shows that no listed name fell through as unknown.
    EXPECT_TRUE(crawler.started.empty() && crawler.stops.empty());
    EXPECT_EQ(CountLines(log, "Not Found Function"), 0);

    // An unknown name also answers with empty text, so the log line is the only thing that tells
    // it from an action that did nothing. This name resembles the listed ones but has no action.
    EXPECT_EQ(exp.ActInvoke(L"CallCreateTrackerLogList", Context({})), L"");
    EXPECT_EQ(exp.ActInvoke(L"CallNoSuchThing", Context({})), L"");
    EXPECT_EQ(
        CountLines(log, "COvSpiderModExp::ActInvoke Not Found Function, FunName is:CallCreateTrackerLogList"),
        1);
    EXPECT_EQ(CountLines(log, "COvSpiderModExp::ActInvoke Not Found Function, FunName is:CallNoSuchThing"),
              1);
    // Any letter case.
    EXPECT_EQ(exp.ActInvoke(L"callstartspiderwebsite", Context({{L"PAM_SPIDERSITEIDS", L"3"}})), L"");
    // The crawler's list was empty until this call, so a single "3" proves that the lower-case
    // name reached the start action.
    EXPECT_EQ(crawler.started, (std::vector<CString>{L"3"}));
}

TEST_P(SpiderModExpTest, InitializeStoresTheModuleParameters) {
    // Each parameter gets its position plus one as its value, so the values are distinct and a
    // mix-up shows. The "13" expected below belongs to index 12 and the "35" to index 34, which
    // means that reordering kModuleParams breaks these checks.
    Pairs params;
    for (int i = 0; i < COvSpiderModExp::kModuleParamCount; ++i)
        params.push_back({COvSpiderModExp::kModuleParams[i], COXStringHelper::toString(i + 1)});
    // A leftover value that the action must overwrite: index 32 gives 33, read back below as a
    // number through GetSpiderModFlag.
    SetSpiderModParam(L"PAM_SPIDER_ENABLESUBSHEET", L"stale");
    EXPECT_EQ(exp.ActInvoke(L"CallInitializeSpiderMod", Context(params)), L"");
    EXPECT_EQ(GetSpiderModParam(L"PAM_ONSPIDER_START"), L"1");
    EXPECT_EQ(GetSpiderModParam(L"PAM_SPIDER_HASAUTOREG"), L"13");
    EXPECT_EQ(GetSpiderModParam(L"PAM_SPIDER_HASSPIDERRUNPARAM"), L"35");
    EXPECT_EQ(GetSpiderModFlag(L"PAM_SPIDER_ENABLESUBSHEET"), 33);
    // A parameter the act does not carry is stored empty.
    EXPECT_EQ(exp.ActInvoke(L"CallInitializeSpiderMod", Context({{L"PAM_ONSPIDER_STOP", L"9"}})), L"");
    EXPECT_EQ(GetSpiderModParam(L"PAM_ONSPIDER_STOP"), L"9");
    // The first call stored 33 here. Reading empty text shows that the second call cleared it and
    // did not keep the old value.
    EXPECT_EQ(GetSpiderModParam(L"PAM_SPIDER_ENABLESUBSHEET"), L"");
}

TEST_P(SpiderModExpTest, StartTakesTheIdsOrTheirStatement) {
    // These two sites are what the statement row selects. Starting them only adds to the
    // recorder's list, so the addresses are not fetched.
    SaveNewSite(L"s1", L"http://127.0.0.1:9/a");
    SaveNewSite(L"s2", L"http://127.0.0.1:9/b");
    struct Row {
        const char* name;
        Pairs params;
        const wchar_t* error;  // null: started
    } rows[] = {
        {"no ids", {}, L"未指定需要采集的站点"},
        {"blank ids", {{L"PAM_SPIDERSITEIDS", L" "}}, L"未指定需要采集的站点"},
        {"ids", {{L"PAM_SPIDERSITEIDS", L"4,5"}}, nullptr},
        {"statement",
         {{L"PAM_READSITEMEHTOD", L"1"},
          {L"PAM_READSITESQL", L"SELECT SITEID FROM SYSSPIDERSITE ORDER BY SITEID"}},
         nullptr},
        {"statement without rows",
         {{L"PAM_READSITEMEHTOD", L"1"}, {L"PAM_READSITESQL", L"SELECT SITEID FROM SYSSPIDERSITE WHERE 1=0"}},
         L"未指定需要采集的站点"},
        {"statement failing",
         {{L"PAM_READSITEMEHTOD", L"1"}, {L"PAM_READSITESQL", L"SELECT nonsense FROM"}},
         L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString answer = exp.ActInvoke(L"CallStartSpiderWebSite", Context(row.params));
        // The error column has three cases: null expects an empty answer, a text expects exactly
        // that message, and an empty text accepts whatever error the database gives as long as
        // there is one.
        if (!row.error)
            EXPECT_EQ(answer, L"");
        else if (*row.error)
            EXPECT_EQ(ErrorText(answer), row.error);
        else
            EXPECT_NE(ErrorText(answer), L"") << answer.ToUtf8().GetString();
    }
    // Only the "ids" and "statement" rows may reach the crawler. This is an ASSERT because the
    // lines below index both entries.
    ASSERT_EQ(crawler.started.size(), 2u);
    EXPECT_EQ(crawler.started[0], L"4,5");
    // The ids come from the database, so the number of parts in the comma-separated list is
    // checked and not their values.
    CStringArray ids;
    COXStringHelper::Split(crawler.started[1], L",", ids);
    EXPECT_EQ(ids.GetSize(), 2);
}

// A disabled site started by the user was passed over by the crawler without a word. Chosen alone
// it is refused in words; beside an enabled site, or for an id the crawler reports, the run starts.
TEST_P(SpiderModExpTest, StartingOnlyDisabledSitesIsRefusedInWords) {
    const int enabled = SaveNewSite(L"on", L"http://127.0.0.1:9/on");
    const int disabled = SaveNewSite(L"off", L"http://127.0.0.1:9/off");
    // The ids go into the UPDATE and the rows below, so the test ends here if either save failed.
    ASSERT_GT(enabled, 0);
    ASSERT_GT(disabled, 0);
    Exec(FormatText(L"UPDATE SYSSPIDERSITE SET ENABLEFLAG=0 WHERE SITEID=%d", disabled));
    struct Row {
        CString ids;
        const wchar_t* error;  // null: started
    } rows[] = {
        {FormatText(L"%d", disabled), L"选中的站点已停用，请先启用站点再采集"},
        {FormatText(L"%d,%d", disabled, enabled), nullptr},
        {FormatText(L"%d", disabled + 100), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ids.ToUtf8().GetString());
        // The crawler is shared by the rows, so an earlier start must not count for this one.
        crawler.started.clear();
        CString answer = exp.ActInvoke(L"CallStartSpiderWebSite", Context({{L"PAM_SPIDERSITEIDS", row.ids}}));
        if (row.error) {
            EXPECT_EQ(ErrorText(answer), row.error);
            EXPECT_TRUE(crawler.started.empty());
        } else {
            EXPECT_EQ(answer, L"");
            // The list is passed on whole. In the mixed row the disabled id is still in it, and
            // leaving that site out is up to the crawler.
            EXPECT_EQ(crawler.started, (std::vector<CString>{row.ids}));
        }
    }
}

TEST_P(SpiderModExpTest, StopAsksOnlyWhileSitesAreQueued) {
    // The answer column is what the fake user would click, stops is what the crawler must then
    // receive, and boxes is how many questions may appear. The first row has IDNO ready but
    // expects 1, which it could not get if the answer had been used.
    struct Row {
        const char* name;
        int queued;
        int answer;
        std::vector<int> stops;
        size_t boxes;
    } rows[] = {
        {"nothing queued: stop all without asking", 0, IDNO, {1}, 0},
        {"queued, Cancel: nothing", 2, IDCANCEL, {}, 1},
        {"queued, Yes: stop all", 2, IDYES, {1}, 1},
        {"queued, No: the current site", 1, IDNO, {0}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new host for each row starts with no recorded boxes, so the count below belongs to
        // this row alone.
        FakeGuiHost rowHost;
        rowHost.questionAnswer = row.answer;
        app.SetGuiHost(&rowHost);
        crawler.stops.clear();
        exp.queued = row.queued;
        EXPECT_EQ(exp.ActInvoke(L"CallStopWebSiteSpider", Context({})), L"");
        EXPECT_EQ(crawler.stops, row.stops);
        std::vector<FakeGuiHost::Box> boxes = rowHost.Boxes();
        ASSERT_EQ(boxes.size(), row.boxes);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, L"您是否想停止全部的采集任务吗？");
            EXPECT_EQ(boxes[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
            // 77 is the CURWND value that Context writes, so the box must belong to the caller's
            // window.
            EXPECT_EQ(boxes[0].owner, FakeGuiHost::Window(77));
        }
    }
    // The last rowHost was destroyed with its loop pass, so the application is pointed back at the
    // fixture's host, which is still alive.
    app.SetGuiHost(&host);
}

TEST_P(SpiderModExpTest, PresetValuesGoToTheCrawlersRunValues) {
    // The caller's arguments before the input parameters.
    EXPECT_EQ(
        exp.ActInvoke(L"CallSetSpiderRecordPresetValue",
                      Context({{L"PAM_PRESETVALUES", L"<SOURCE>input</SOURCE>"}},
                              {{L"PAM_PRESETVALUES", L"<SOURCE>argument</SOURCE><REGION>north</REGION>"}})),
        L"");
    EXPECT_EQ(exp.appendedTo, &crawler);
    // Both bags carry PAM_PRESETVALUES with a different SOURCE. "argument" shows which one was
    // read, where "input" would mean the order was reversed.
    EXPECT_EQ(exp.appended.GetValue(L"SOURCE"), L"argument");
    EXPECT_EQ(exp.appended.GetValue(L"REGION"), L"north");

    // With PAM_SETCTXVALMETHOD at 1 the values come from a statement: each column name becomes a
    // value name, so the single row gives AUTHOR "desk" and TOPIC "rivers".
    Exec(L"CREATE TABLE PRESETS (AUTHOR VARCHAR(20), TOPIC VARCHAR(20))");
    Exec(L"INSERT INTO PRESETS VALUES ('desk', 'rivers')");
    EXPECT_EQ(
        exp.ActInvoke(L"CallSetSpiderRecordPresetValue", Context({{L"PAM_SETCTXVALMETHOD", L"1"},
                                                                  {L"PAM_VALUESQL", L"SELECT * FROM PRESETS"},
                                                                  {L"PAM_SQLEXEPOS", L"1"}})),
        L"");
    EXPECT_EQ(exp.appended.GetValue(L"TOPIC"), L"rivers");
    EXPECT_EQ(exp.appended.GetValue(L"AUTHOR"), L"desk");

    // Nothing to add: the crawler is not asked.
    exp.appendedTo = nullptr;
    EXPECT_EQ(exp.ActInvoke(L"CallSetSpiderRecordPresetValue", Context({{L"PAM_PRESETVALUES", L""}})), L"");
    // Values are given here, but with the method at 2 they are not used, so there is again nothing
    // to hand over.
    EXPECT_EQ(exp.ActInvoke(L"CallSetSpiderRecordPresetValue",
                            Context({{L"PAM_PRESETVALUES", L"<A>1</A>"}, {L"PAM_SETCTXVALMETHOD", L"2"}})),
              L"");
    // Still null after both calls, so neither reached AppendSiteRunValues.
    EXPECT_EQ(exp.appendedTo, nullptr);
}

TEST_P(SpiderModExpTest, DownloadsNeedAnAddressAndAPathAndErrorsComeBackAsDocuments) {
    EXPECT_EQ(
        exp.ActInvoke(L"CallDownloadWebSiteFiles", Context({{L"FILEURL", L"http://127.0.0.1:9/a.pdf"}})),
        L"");
    EXPECT_EQ(exp.ActInvoke(L"CallDownloadWebSiteFiles", Context({{L"SAVEPATH", L"/tmp/x"}})), L"");
    // A missing path and a missing address both answer with empty text, just as a successful
    // download does, so only this list shows that nothing was fetched.
    EXPECT_TRUE(exp.downloads.empty());
    EXPECT_EQ(exp.ActInvoke(L"CallDownloadWebSiteFiles",
                            Context({{L"FILEURL", L"http://127.0.0.1:9/a.pdf"}, {L"SAVEPATH", L"/tmp/x"}})),
              L"");
    EXPECT_EQ(exp.downloads, (std::vector<CString>{L"http://127.0.0.1:9/a.pdf -> /tmp/x"}));
    // An exception inside an action does not cross ActInvoke.
    exp.failDownloads = true;
    // The same request succeeded a moment ago, so the error can only come from the exception,
    // whose message must survive into the returned document.
    EXPECT_EQ(ErrorText(exp.ActInvoke(
                  L"CallDownloadWebSiteFiles",
                  Context({{L"FILEURL", L"http://127.0.0.1:9/a.pdf"}, {L"SAVEPATH", L"/tmp/x"}}))),
              L"disk full");
}

TEST_P(SpiderModExpTest, ScriptsRunTheirMainWithTheInputAsABag) {
    // The script leaves its three arguments in a parameter the test can read afterwards, with "|"
    // after the first. Joining a nil with ".." raises an error in Lua, so a result of "|" shows
    // that absent arguments arrive as empty strings. The returned 'x' must not appear in the
    // action's answer.
    const wchar_t* script =
        L"function main(p, a, b) SetAppRunTimeParam('SCRIPTSAW', p .. '|' .. a .. b) return 'x' end";
    struct Row {
        const char* name;
        Pairs params;
        const wchar_t* seen;
    } rows[] = {
        {"given script with input",
         {{L"PAM_LOADSCRIPTMETHOD", L"1"},
          {L"PAM_SCRIPT", script},
          {L"PAM_INPUTPARAM", L"<SITEID>4</SITEID>"}},
         L"<ROOT><SITEID>4</SITEID></ROOT>|"},
        {"given script without input", {{L"PAM_LOADSCRIPTMETHOD", L"1"}, {L"PAM_SCRIPT", script}}, L"|"},
        {"empty script", {{L"PAM_LOADSCRIPTMETHOD", L"1"}}, L"unset"},
        {"stored script that does not exist", {{L"PAM_SCRIPTID", L"999"}}, L"unset"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row, so a value left by an earlier script cannot pass for this one. Where
        // "unset" is expected, main must not have run.
        SetAppUserParam(L"SCRIPTSAW", L"unset");
        EXPECT_EQ(exp.ActInvoke(L"CallExecuteSpiderScript", Context(row.params)), L"");
        CString seen = GetAppUserParam(L"SCRIPTSAW", L"");
        // Line breaks in the bag's text do not matter here, so they are removed before the
        // comparison.
        seen.Remove(L'\r');
        seen.Remove(L'\n');
        EXPECT_EQ(seen, row.seen);
    }
}

TEST_P(SpiderModExpTest, ExitStopsTheCrawlerAndEmptiesApptmp) {
    std::filesystem::path temp = m_folder.path() / "apptmp";
    PutBytesMakingFolders(FromFsPath(temp / "a.bin"), "x");
    PutBytesMakingFolders(FromFsPath(temp / "sub" / "b.bin"), "y");
    PutBytesMakingFolders(FromFsPath(m_folder.path() / "keep.bin"), "z");
    // The link points to a file outside apptmp. Emptying the folder must remove the link itself
    // and leave its target, which the last check confirms.
    std::filesystem::create_symlink(m_folder.path() / "keep.bin", temp / "link");
    auto exiting = LoadedModuleExport<int (*)()>("OvSpiderMod.so", "ApplicationExiting");
    ASSERT_NE(exiting, nullptr);
    EXPECT_EQ(exiting(), 1);
    StartSpiderScriptClient();  // for the tests after this one
    // The exit must reach the crawler the fixture put in, once, with the flag for stopping
    // everything.
    EXPECT_EQ(crawler.stops, (std::vector<int>{1}));
    // The folder itself has to remain; only its contents go, including the subfolder that still
    // held a file.
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "keep.bin"));
}

ORVO_SPIDER_APP_SUITE(SpiderModExpTest);

}  // namespace
