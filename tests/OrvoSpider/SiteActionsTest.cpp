// Gathering starts and site creation: search-engine sites, the QQ blog site, the due and the
// chosen sites, site names from page titles.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpiderWorld.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace {

using SpiderClient::CSpiderClientExp;

// A facade that keeps the sites it is given; it refuses a site whose name or address holds
// refuse.
class RecordingFacade : public CObject, public ISpiderObject {
public:
    // Answers 1 and hands out the count of kept sites as the id, so the first site gets 1 and the
    // second 2. A refusal answers 0 with a text in err and leaves siteId untouched.
    int AddNewSpiderWebSite(int* siteId, COXObject* values, int, CString* err) override {
        // The refusal goes by a substring of SITENAME: with refuse "E2" the site "E2 k" is turned
        // down and "E1 k" is kept. An empty refuse turns the check off.
        if (!refuse.IsEmpty() && CString(values->GetStringValue(L"SITENAME", L"")).Find(refuse) >= 0) {
            *err = L"duplicate " + CString(values->GetStringValue(L"SITENAME", L""));
            return 0;
        }
        // Keeps a copy, because the tests read the values after the action that owned the object
        // has returned.
        added.push_back(*values);
        *siteId = static_cast<int>(added.size());
        return 1;
    }
    // Copies the site's values into saved before it decides on a refusal, so a test can check what
    // was handed over even when the save fails.
    int SaveSpiderSiteInfo(IOXSpiderSite* site, int execPos, CString* err) override {
        savedAt = execPos;
        saved.SetAt(L"URL", site->GetSiteURL());
        saved.SetAt(L"NAME", site->GetSiteName());
        saved.SetAt(L"PARAM", site->GetSiteParam());
        // Numbers are stored as text, so that the tests compare every saved value in the same way.
        saved.SetAt(L"METHOD", COXStringHelper::toString(site->GetSpiderMethod()));
        saved.SetAt(L"SCRIPT", site->GetScriptFilePath());
        saved.SetAt(L"SHEET", COXStringHelper::toString(site->GetSYSRESID()));
        saved.SetAt(L"ITEM", COXStringHelper::toString(site->GetUSERITEMID()));
        saved.SetAt(L"POS", COXStringHelper::toString(site->GetResAtPos()));
        // Read from the bag as it is: a getter would add a missing key.
        for (const wchar_t* key :
             {L"ScanSitePageOnce", L"TextAuthorTag", L"TextSourceTag", L"TextPubDateTag"})
            saved.SetAt(key, site->GetProps()->GetValue(key));
        // Unlike AddNewSpiderWebSite, no name is compared here: any non-empty refuse fails the
        // save and is itself the error text.
        if (!refuse.IsEmpty()) {
            *err = refuse;
            return 0;
        }
        return 1;
    }
    CString refuse;
    std::vector<COXObject> added;
    COXObject saved;
    // Stays -1 until a save is attempted, which lets a test prove that a call stopped before it
    // reached the facade.
    int savedAt = -1;
};

// One row of the engine choice, all of it text as the property carries it. The tests use "0" in
// selected for an engine not chosen and "0" in id for one without an id.
struct Engine {
    const wchar_t* selected;
    const wchar_t* id;
    const wchar_t* url;
    const wchar_t* name;
};

// The property text of an engine selection.
CString Engines(std::initializer_list<Engine> engines) {
    // The choice is nested text: each engine becomes an object's XML, the rows together become one
    // record set's XML, and that goes under SELECTEDPROPERTIES in an object which is itself turned
    // into text. The action has to unwrap the same layers.
    COXRecordSet rows;
    for (const Engine& engine : engines) {
        COXObject row;
        row.SetAt(L"SELECTED", engine.selected);
        row.SetAt(L"PAM_RESINSTID", engine.id);
        row.SetAt(L"ENGINEURL", engine.url);
        row.SetAt(L"SITENAME", engine.name);
        rows.AddRecord(row.ToXML());
    }
    COXObject property;
    property.SetAt(L"SELECTEDPROPERTIES", rows.RecordsToXML());
    return COXStringHelper::toString(&property);
}

// Runs the actions against a real SQLite database, with the facade and the base's crawler
// recording what they are asked to do. Tests call through exp, then look at facade.added,
// facade.saved or crawler.starts.
class SiteActionsTest : public OrvoSpiderWorld {
protected:
    void SetUp() override {
        OrvoSpiderWorld::SetUp();
        // A failed ASSERT in the base's SetUp only leaves that function, so without this check the
        // lines below would go on with a world that is half set up.
        if (HasFatalFailure())
            return;
        // The tests insert rows by position, so the column order here is part of their data: a
        // site row reads id, status, enabled, last time, order, channel. A new column must go
        // last, and the inserts must then supply it.
        Sql(m_appDb,
            "CREATE TABLE SYSSPIDERSITE(SITEID INT PRIMARY KEY, SPIDERSTATUS INT, ENABLEFLAG INT, "
            "LASTSPIDERTIME "
            "VARCHAR(30), SITEORDER INT, ITEMID INT);"
            "CREATE TABLE SYSITEMINFO(ITEMID INT PRIMARY KEY, AUTOUPDFLAG INT, PARENTID INT);");
        ASSERT_EQ(Start(), 1);
        // From here on the sites that the actions create arrive at the recording facade, which
        // answers in place of a real site store.
        app->RegisterInterface(L"GUID_OVSPIDEROBJECT", &facade);
        // The cast gives null if the object registered under this name is of another type, and the
        // assertion below then stops the test before exp is used.
        exp = dynamic_cast<CSpiderClientExp*>(app->QueryInterface(L"GUID_ORVOSPIDERAPP"));
        ASSERT_NE(exp, nullptr);
    }

    RecordingFacade facade;
    CSpiderClientExp* exp = nullptr;
};

// Two keywords, one typed and one from the file, meet three usable engines and give 2 x 3 = 6
// sites. The keyword is the outer loop: all engines for "first word" come first, then all for
// "second".
TEST_F(SiteActionsTest, KeywordsTimesEnginesMakeOneSiteEachInOrder) {
    // The blank line after "second" must not count as a keyword; otherwise there would be nine
    // sites instead of six.
    PutScript("keywords.txt", "second\r\n\r\n");
    // Only three of the five rows may make sites: the second is chosen but has the id 0, and the
    // third has an id but is not chosen.
    CString engines = Engines({{L"1", L"11", L"http://e1.example/s?q=@KEYWORDS@", L"E1"},
                               {L"1", L"0", L"http://unused.example/", L"no id"},
                               {L"0", L"14", L"http://unchosen.example/", L"unchosen"},
                               {L"1", L"12", L"http://e2.example/", L"E2"},
                               {L"1", L"13", L"http://e3.example/", L"E3"}});
    // Set before the call because the action copies it into each new site's settings, where it is
    // checked as AttFileSaveFolder.
    SetAppUserParam(L"ATTSAVEFOLDER", L"att/");
    CString answer = exp->ActInvoke(L"CallSpiderBySearchEngine",
                                    Context({{L"PAM_SEARCHKEYWORDS", L"first word"},
                                             {L"PAM_KEYWORDSFILE", m_folder.Folder() + L"/keywords.txt"},
                                             {L"PAM_SPIDERSHEETID", L"50"},
                                             {L"PAM_SPIDERITEMID", L"7"},
                                             {L"PAM_SITEATPOS", L"1"},
                                             {L"PAM_SEARCHENGINES", engines}}));
    EXPECT_EQ(answer, L"");
    // Has to be an ASSERT: the loop below indexes added up to 5 and would read past the end if
    // fewer sites had come.
    ASSERT_EQ(facade.added.size(), 6u);
    const wchar_t* names[] = {L"E1 first word", L"E2 first word", L"E3 first word",
                              L"E1 second",     L"E2 second",     L"E3 second"};
    const wchar_t* ids[] = {L"11", L"12", L"13", L"11", L"12", L"13"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        COXObject& site = facade.added[i];
        EXPECT_EQ(CString(site.GetStringValue(L"SITENAME", L"")), names[i]);
        CString url = site.GetStringValue(L"SITEURL", L"");
        CString keyword = i < 3 ? L"first word" : L"second";
        // The hash covers the address followed by the keyword. The address of E2 has no @KEYWORDS@
        // mark, so it is the keyword that keeps its two sites, "E2 first word" and "E2 second",
        // apart.
        EXPECT_EQ(CString(site.GetStringValue(L"HASHCODE", L"")),
                  DataEncrypt::COXDataEncrypt::MakeStringHash(url + keyword));
        EXPECT_EQ(CString(site.GetStringValue(L"SYSRESID", L"")), L"50");
        EXPECT_EQ(CString(site.GetStringValue(L"USERITEMID", L"")), L"7");
        EXPECT_EQ(CString(site.GetStringValue(L"RESATPOS", L"")), L"1");
        EXPECT_EQ(CString(site.GetStringValue(L"SITETYPE", L"")), L"0");

        COXObject rule, settings, search;
        // The settings sit two layers deep: SITERULE is XML whose SPIDERSITEINFO is XML again.
        // Each layer is asserted, since the checks after it mean nothing if it did not parse.
        ASSERT_TRUE(rule.FromXML(site.GetStringValue(L"SITERULE", L"")));
        ASSERT_TRUE(settings.FromXML(rule.GetStringValue(L"SPIDERSITEINFO", L"")));
        // RefSiteID points back to the engine the site was made from, not to the id the facade
        // gave the new site.
        EXPECT_EQ(CString(settings.GetStringValue(L"RefSiteID", L"")), ids[i]);
        EXPECT_EQ(CString(settings.GetStringValue(L"RefSiteAtPos", L"")), L"1");
        EXPECT_EQ(CString(settings.GetStringValue(L"AttFileSaveFolder", L"")), L"att/");
        // The request names no file types, so this list is what the action fills in by itself.
        EXPECT_EQ(CString(settings.GetStringValue(L"ExtractAttFileParam", L"")), L"jpg;gif;bmp;jpeg;png;");
        EXPECT_EQ(CString(settings.GetStringValue(L"SITEURL", L"")), url);
        // The search parameters are property text rather than plain XML, hence ParseProperty in
        // place of FromXML.
        ASSERT_TRUE(
            COXStringHelper::ParseProperty(settings.GetStringValue(L"PAM_SEARCHPARAMS", L""), &search, 1));
        EXPECT_EQ(CString(search.GetStringValue(L"KEYWORDS", L"")), keyword);
    }
}

TEST_F(SiteActionsTest, SearchEngineSitesRefusedAreCountedAndTheRestAdded) {
    facade.refuse = L"E2";
    CString answer = exp->ActInvoke(
        L"CallSpiderBySearchEngine",
        Context({{L"PAM_SEARCHKEYWORDS", L"k"},
                 {L"PAM_SPIDERITEMID", L"7"},
                 {L"PAM_SEARCHENGINES", Engines({{L"1", L"11", L"http://e1.example/", L"E1"},
                                                 {L"1", L"12", L"http://e2.example/", L"E2"}})}}));
    // The answer gives the number of failures and then the facade's own text for the last one. One
    // refused site does not stop the loop or undo the others, so E1 is still added.
    EXPECT_EQ(ErrorText(answer), L"共有1个站点添加失败\r\n最后一个错误:duplicate E2 k");
    EXPECT_EQ(facade.added.size(), 1u);

    // Each row spoils one condition and leaves the others good, so the message shows which check
    // answered. An engine list that cannot be parsed gets the same message as a list without a
    // usable engine.
    struct Row {
        const char* name;
        CString keywords, item, engines;
        const wchar_t* error;
    } rows[] = {
        {"no keyword", L"", L"7", Engines({{L"1", L"11", L"http://e1.example/", L"E1"}}),
         L"请输入一个或多个采集关键词"},
        {"no channel", L"k", L"0", Engines({{L"1", L"11", L"http://e1.example/", L"E1"}}),
         L"请选择一个保存频道"},
        {"no engine with an id", L"k", L"7", Engines({{L"1", L"0", L"http://e1.example/", L"E1"}}),
         L"请选择一个或多个搜索引擎"},
        {"engines unreadable", L"k", L"7", L"<ROOT><unclosed>", L"请选择一个或多个搜索引擎"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText(exp->ActInvoke(L"CallSpiderBySearchEngine",
                                           Context({{L"PAM_SEARCHKEYWORDS", row.keywords},
                                                    {L"PAM_SPIDERITEMID", row.item},
                                                    {L"PAM_SEARCHENGINES", row.engines}}))),
                  row.error);
    }
    // The one site is left from the call above: none of the four rejected requests reached the
    // facade.
    EXPECT_EQ(facade.added.size(), 1u);
}

TEST_F(SiteActionsTest, TitlesAreCleanedToTheirFirstPiece) {
    // Separators at the front are skipped and the text is cut at the next one, so " | - 要闻 - 网站"
    // gives "要闻". A title made of nothing else comes back whole, with its full-width signs turned
    // into plain ones: an em dash, "_" and "|" give "-_|". In the literals a \x escape runs on
    // over any hex digit that follows, so a letter from a to f must not stand right behind one.
    struct Row {
        const char* name;
        const wchar_t* title;
        const wchar_t* cleaned;
    } rows[] = {
        {"page name _ site name", L"国内新闻_新华网", L"国内新闻"},
        {"only the full-width colon", L"\xFF1A", L":"},
        {"separators first", L" | - 要闻 - 网站", L"要闻"},
        {"full-width comma and dot", L"\xFF0C\x00B7首页\xFF0C其他", L"首页"},
        {"em dash", L"体育\x2014足球", L"体育"},
        {"nothing but separators", L"\x2014_|", L"-_|"},
        {"empty", L"", L""},
        {"plain", L"News", L"News"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CSpiderClientExp::CleanTitleText(row.title), row.cleaned);
    }
}

TEST_F(SiteActionsTest, SiteNameComesFromTheTitleOfALoopbackPage) {
    httplib::Server server;
    server.Get("/news", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>国内新闻_示例网</title></head><body>x</body></html>",
                             "text/html; charset=utf-8");
    });
    server.Get("/untitled", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>x</body></html>", "text/html");
    });
    // The system picks a free port, so the test cannot collide with another server or a parallel
    // run.
    int port = server.bind_to_any_port("127.0.0.1");
    // Checked before the thread exists: an ASSERT that returned with the thread still joinable
    // would end the whole program.
    ASSERT_GT(port, 0);
    // listen_after_bind blocks until stop() is called, so it needs a thread of its own.
    std::thread thread([&] { server.listen_after_bind(); });
    // Waits at most 500 x 10 ms, about five seconds, for the server to accept requests; asking
    // earlier could fail for no fault of the code under test.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CString base = CString::FromUtf8(("http://127.0.0.1:" + std::to_string(port)).c_str());

    // The page's title is "国内新闻_示例网", and the name is its first piece, as in the title test above.
    // The checks here are EXPECTs, so a failure still reaches stop() and join().
    EXPECT_EQ(exp->GetSiteNameFromPage(base + L"/news"), L"国内新闻");
    EXPECT_EQ(exp->GetSiteNameFromPage(base + L"/untitled"), L"");
    // The server has no handler for this path and answers 404. An error page, a page without a
    // title and an unusable address all give an empty name.
    EXPECT_EQ(exp->GetSiteNameFromPage(base + L"/missing"), L"");
    EXPECT_EQ(exp->GetSiteNameFromPage(L"not an address"), L"");
    EXPECT_EQ(exp->GetSiteNameFromPage(L""), L"");
    // Must come before join(), which would otherwise wait forever for the listening thread.
    server.stop();
    thread.join();
}

TEST_F(SiteActionsTest, DueSitesStartUnlessARunIsActive) {
    // Channel 1 is updated automatically and channel 2 is not. Site 3 is the only one not enabled;
    // sites 4, 5 and 6 share the oldest date, so SITEORDER has to decide between 5 and 6.
    Sql(m_appDb,
        "INSERT INTO SYSITEMINFO VALUES(1,1,0),(2,0,0);"
        "INSERT INTO SYSSPIDERSITE VALUES(1,3,1,'2010-01-03',1,1),(2,1,1,'2010-01-02',1,1),"
        "(3,1,0,'2010-01-01',1,1),(4,1,1,'2010-01-01',1,2),(5,3,1,'2010-01-01',2,1),(6,3,1,'2010-01-01',1,"
        "1)");
    // With this status the check starts nothing, yet still answers with an empty text, not an
    // error.
    crawler.runStatus = 3;
    EXPECT_EQ(exp->ActInvoke(L"CallCheckNeedSpiderSites", Context({{L"PAM_CHECKSITETYPE", L"1"}})), L"");
    EXPECT_TRUE(crawler.starts.empty());

    crawler.runStatus = 0;
    // Type 1: the interrupted sites (status 1), enabled, oldest first.
    EXPECT_EQ(exp->ActInvoke(L"CallCheckNeedSpiderSites", Context({{L"PAM_CHECKSITETYPE", L"1"}})), L"");
    // Type 0: the first SPIDERTASKCOUNT enabled sites of auto-updated channels.
    SetAppUserParam(L"SPIDERTASKCOUNT", L"3");
    EXPECT_EQ(exp->ActInvoke(L"CallCheckNeedSpiderSites", Context({{L"PAM_CHECKSITETYPE", L"0"}})), L"");
    // -1 lifts the limit, and the call below gives no type, which counts as type 0. That is why
    // the third start holds all four enabled sites of channel 1.
    SetAppUserParam(L"SPIDERTASKCOUNT", L"-1");
    EXPECT_EQ(exp->ActInvoke(L"CallCheckNeedSpiderSites", Context({})), L"");
    ASSERT_EQ(crawler.starts.size(), 3u);
    // Site 4 is here although its channel is not updated automatically: type 1 does not look at
    // that flag. Its date is a day before that of site 2, and site 3 is left out as not enabled.
    EXPECT_EQ(crawler.starts[0], (std::vector<unsigned int>{4, 2}));
    // Sites 6 and 5 have the same date and follow their SITEORDER of 1 and 2; site 2 is a day
    // later. Site 1 is the newest and falls to the limit of 3.
    EXPECT_EQ(crawler.starts[1], (std::vector<unsigned int>{6, 5, 2}));
    EXPECT_EQ(crawler.starts[2], (std::vector<unsigned int>{6, 5, 2, 1}));
}

// Asked from a menu ("PAM_NOTIFYMSG" 1), a check that finds no due site says so; the timer's check
// ("PAM_NOTIFYMSG" absent) and a check that starts sites or meets an active run say nothing.
// The first check of the program that finds none due has the crawler take up the files earlier
// runs left (again after a failed read), and no later one: it ran at every tick.
TEST_F(SiteActionsTest, DueSitesSayWhenNoneIsDueOnlyWhenAsked) {
    const CString none = L"没有到期需要采集的站点";
    struct Case {
        const char* name;
        const char* sites;  // SYSSPIDERSITE rows, or "" for none
        int runStatus;
        const wchar_t* notify;  // nullptr: not given
        bool started;
        std::vector<CString> popups;
        int takeUpAnswer;
        int takeUps;  // calls of TakeUpPendingAttachments by this check
    };
    // The order of the rows matters, because they share one exp that remembers whether the take-up
    // has succeeded. The second row is the first with no due site and its take-up fails, so the
    // third tries again; that one succeeds, and the fourth and fifth must not call it.
    const Case cases[] = {
        {"one due, the timer", "(1,0,1,'',1,1)", 0, nullptr, true, {}, 0, 0},
        {"none due, the take-up fails", "", 0, nullptr, false, {}, -1, 1},
        {"none due, asked", "", 0, L"1", false, {none}, 0, 1},
        {"none due, the timer", "", 0, nullptr, false, {}, 0, 0},
        {"none due, not asked", "", 0, L"0", false, {}, 0, 0},
        {"one due, asked", "(1,0,1,'',1,1)", 0, L"1", true, {}, 0, 0},
        {"a run is active", "", 3, L"1", false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties both tables for each row and puts back one automatically updated channel, so
        // that a site in channel 1 is due and an empty sites text means that none is.
        Sql(m_appDb,
            "DELETE FROM SYSSPIDERSITE; DELETE FROM SYSITEMINFO; INSERT INTO SYSITEMINFO VALUES(1,1,0);");
        if (*c.sites)
            Sql(m_appDb, std::string("INSERT INTO SYSSPIDERSITE VALUES") + c.sites);
        crawler.runStatus = c.runStatus;
        crawler.starts.clear();
        crawler.takeUps = 0;
        crawler.takeUpAnswer = c.takeUpAnswer;
        // The application's list of popups keeps growing over the rows, so only the entries after
        // this mark belong to the current one.
        const std::size_t before = app->Popups().size();
        // Both lists are built for every row, so the empty text stands in for a null notify, which
        // then uses the timer list below. That list leaves the key out altogether, which is not
        // the same case as an empty value.
        std::initializer_list<std::pair<const wchar_t*, CString>> asked = {
            {L"PAM_CHECKSITETYPE", L"0"}, {L"PAM_NOTIFYMSG", c.notify ? c.notify : L""}};
        std::initializer_list<std::pair<const wchar_t*, CString>> timer = {{L"PAM_CHECKSITETYPE", L"0"}};
        EXPECT_EQ(exp->ActInvoke(L"CallCheckNeedSpiderSites", Context(c.notify ? asked : timer)), L"");
        EXPECT_EQ(!crawler.starts.empty(), c.started);
        EXPECT_EQ(crawler.takeUps, c.takeUps);
        std::vector<CString> popups = app->Popups();
        EXPECT_EQ(std::vector<CString>(popups.begin() + static_cast<std::ptrdiff_t>(before), popups.end()),
                  c.popups);
    }
}

// ▶ on a site already being gathered passed over it without a word: the user is told which of the
// chosen sites go on as they were; the others start.
TEST_F(SiteActionsTest, ChosenSitesBeingGatheredAreToldOf) {
    // The added column comes last, so these rows carry the name as a seventh value. Site 3 has an
    // empty name, to make the message fall back on its id.
    Sql(m_appDb,
        "ALTER TABLE SYSSPIDERSITE ADD COLUMN SITENAME VARCHAR(100);"
        "INSERT INTO SYSITEMINFO VALUES(7,0,0);"
        "INSERT INTO SYSSPIDERSITE VALUES(1,1,1,'',1,7,'新闻站'),(2,0,1,'',1,7,'要闻'),(3,1,1,'',1,7,'')");
    const struct {
        const char* name;
        const wchar_t* chosen;
        // The ids the crawler reports as being gathered. The message goes by this set and not by
        // SPIDERSTATUS: site 1 has status 1 in the table, yet the first case expects no popup.
        std::set<int> gathering;
        std::vector<CString> popups;
    } cases[] = {
        {"none gathered", L"1,2", {}, {}},
        {"one of two", L"1,2", {1}, {L"站点[新闻站]正在采集,未重新开始"}},
        {"two, one without a name", L"1,2,3", {1, 3}, {L"站点[新闻站]、3正在采集,未重新开始"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        crawler.gathering = test.gathering;
        crawler.starts.clear();
        const std::size_t before = app->Popups().size();
        COXObject chosen;
        chosen.SetAt(L"SELECTEDINSTIDS", test.chosen);
        EXPECT_EQ(
            exp->ActInvoke(L"CallSpiderSelectedSites", Context({{L"PAM_SELECTEDSITES", chosen.ToXML()}})),
            L"");
        // A site already being gathered does not hold back the call: the crawler is asked exactly
        // once in each case, also when there is a popup.
        EXPECT_EQ(crawler.starts.size(), 1u) << "the crawler is asked as before";
        std::vector<CString> popups = app->Popups();
        EXPECT_EQ(std::vector<CString>(popups.begin() + static_cast<std::ptrdiff_t>(before), popups.end()),
                  test.popups);
    }
    crawler.gathering.clear();
}

TEST_F(SiteActionsTest, ChosenSitesOrElseTheChannelsSites) {
    // Channel 8 lies under 7, and 9 under 8. Asking for channel 7 must find site 1 in it and site
    // 2 one level down, but not site 3 two levels down, nor site 4, which is not enabled.
    Sql(m_appDb,
        "INSERT INTO SYSITEMINFO VALUES(7,0,0),(8,0,7),(9,0,8);"
        "INSERT INTO SYSSPIDERSITE VALUES(1,0,1,'',1,7),(2,0,1,'',1,8),(3,0,1,'',1,9),(4,0,0,'',1,7)");
    COXObject chosen;
    // Neither id has a row in the table, and both are still passed on. They also win over the
    // channel given in the same request.
    chosen.SetAt(L"SELECTEDINSTIDS", L"5,9");
    EXPECT_EQ(exp->ActInvoke(L"CallSpiderSelectedSites", Context({{L"PAM_SELECTEDSITES", chosen.ToXML()},
                                                                  {L"PAM_SELECTEDITEMID", L"7"}})),
              L"");
    // With an empty id list the channel decides, even though the object still holds another key.
    chosen.SetAt(L"SELECTEDINSTIDS", L"");
    chosen.SetAt(L"OTHER", L"x");
    EXPECT_EQ(exp->ActInvoke(L"CallSpiderSelectedSites", Context({{L"PAM_SELECTEDSITES", chosen.ToXML()},
                                                                  {L"PAM_SELECTEDITEMID", L"7"}})),
              L"");
    // Neither ids nor a channel with sites: the crawler is asked with no id.
    EXPECT_EQ(exp->ActInvoke(L"CallSpiderSelectedSites", Context({{L"PAM_SELECTEDITEMID", L"99"}})), L"");
    ASSERT_EQ(crawler.starts.size(), 3u);
    EXPECT_EQ(crawler.starts[0], (std::vector<unsigned int>{5, 9}));
    // The order of a channel's sites is not promised, so a sorted copy is compared.
    std::vector<unsigned int> channel = crawler.starts[1];
    std::sort(channel.begin(), channel.end());
    EXPECT_EQ(channel, (std::vector<unsigned int>{1, 2}));
    EXPECT_TRUE(crawler.starts[2].empty());
    // A second run of a gathered site did nothing (the site was not yet due): the sites the user
    // starts are marked as gathering, which the crawler runs whatever their cycle.
    std::string gathering;
    // SQLite calls the function once per row, and returning 0 lets it go on to the next. It takes
    // a plain function pointer, so the lambda cannot capture and gets the string through the void
    // pointer. All rows were inserted with status 0, so each 1 found here was written by the calls
    // above.
    sqlite3_exec(
        m_appDb, "SELECT SITEID FROM SYSSPIDERSITE WHERE SPIDERSTATUS=1 ORDER BY SITEID",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += std::string(values[0]) + ",";
            return 0;
        },
        &gathering, nullptr);
    EXPECT_EQ(gathering, "1,2,") << "the chosen 5 and 9 have no row, 4 is not enabled";
}

TEST_F(SiteActionsTest, QQBlogSiteNeedsANumberAndTheServiceHost) {
    auto call = [&](const wchar_t* number) {
        return exp->ActInvoke(L"CallAddSpiderQQBlogSite", Context({{L"PAM_SHEETID", L"50"},
                                                                   {L"PAM_ITEMID", L"7"},
                                                                   {L"PAM_ITEMNAME", L"某人的博客"},
                                                                   {L"PAM_TOSPIDERQQNO", number}}));
    };
    // The number is checked before the host: both are missing here, and the message asks for the
    // number.
    EXPECT_EQ(ErrorText(call(L"")), L"请输入需要采集的QQ号码");
    EXPECT_EQ(ErrorText(call(L"12345")), L"未设置博客服务地址");
    EXPECT_EQ(facade.savedAt, -1);

    SetAppUserParam(L"QQBLOGHOST", L"blog.example/");
    EXPECT_EQ(call(L"12345"), L"");
    EXPECT_EQ(facade.savedAt, 1);
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"URL", L"")), L"http://blog.example/12345/blog/");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"NAME", L"")), L"某人的博客");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"PARAM", L"")), L"TOSPIDERQQNO=12345;");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"METHOD", L"")), L"2");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"SCRIPT", L"")), L"script\\qqblog.lua");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"SHEET", L"")), L"50");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"ITEM", L"")), L"7");
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"POS", L"")), L"1");
    // A new rule starts from an empty row's initial values, as a site of the wizard does.
    struct Initial {
        const wchar_t* key;
        const wchar_t* value;
    } initial[] = {{L"ScanSitePageOnce", L"1"},
                   {L"TextAuthorTag", L"作者;记者;编辑;录入;通讯员;"},
                   {L"TextSourceTag", L"来源;摘自;源于;出处;"},
                   {L"TextPubDateTag", L"发布日期;发布时间;"}};
    // These values are not in the request. The facade read them from the new site's own
    // properties, so they show that the rule was given its initial values before it was saved.
    for (const Initial& each : initial)
        EXPECT_EQ(facade.saved.GetValue(each.key), each.value) << CString(each.key).ToUtf8().GetString();

    // The opposite form of host: its own scheme is kept and the missing slash is added.
    SetAppUserParam(L"QQBLOGHOST", L"https://qq.example");
    facade.refuse = L"site exists";
    EXPECT_EQ(ErrorText(call(L"678")), L"site exists");
    // The save was refused, but the facade had recorded the address before that, so it can still
    // be checked.
    EXPECT_EQ(CString(facade.saved.GetStringValue(L"URL", L"")), L"https://qq.example/678/blog/");
}

TEST_F(SiteActionsTest, SubscribingNewsSitesAcceptsAnythingAndDoesNothing) {
    EXPECT_EQ(exp->ActInvoke(L"CallSubscribeNewsSiteWizSheet", Context({{L"PAM_ANY", L"1"}})), L"");
    // The context is not parsed strictly here: text that is not XML also gives an empty answer,
    // not an error.
    EXPECT_EQ(exp->ActInvoke(L"CallSubscribeNewsSiteWizSheet", L"not xml"), L"");
    EXPECT_TRUE(facade.added.empty());
    EXPECT_TRUE(crawler.starts.empty());
}

}  // namespace
