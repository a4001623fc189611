// The forum road: boards of a loopback forum subscribed through a stored template and gathered
// by the real crawler (opening posts, replies linked to them, page flags, a second run); thread
// and micro-blog pages handled directly; the crawler's own template match on an index page.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/ForumWorld.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace {

struct ForumHook {
    static std::atomic<int>& Answer() {
        static std::atomic<int> answer{1};
        return answer;
    }
    static int Hook(IOXSpiderSite*, COXRecordSet& records, const CString&, CString& reason, IOXWinApp*) {
        reason = L"not a wanted thread";
        return records.GetCount() > 0 ? Answer().load() : 0;
    }
};

class ForumRoadTest : public ForumWorld {
protected:
    // The rows the log list got for the address, once every row posted so far has arrived.
    std::vector<std::pair<int, CString>> RowsOf(const CString& url) {
        static int sentinel = 0;
        const CString mark(FormatText(L"sentinel-%d", ++sentinel).c_str());
        spider->AddSpiderURLLogRow(mark, L"", 0, 2, L"");
        urlLog.WaitFor([&](const std::vector<ReceivedMessage>& all) {
            for (const ReceivedMessage& m : all)
                if (m.msg == WM_SPIDER_URLLOG && m.row.strURL == mark)
                    return true;
            return false;
        });
        return LogRows(url);
    }
    // A record page of the site handled as the crawler handles it; its stored flag.
    int HandlePage(IOXSpiderSite* site, const CString& url, const CString& html, int* result = nullptr) {
        CURLItem item;
        item.m_strURL = url;
        item.m_strTitle = L"page";
        item.m_nTaskID = 2;
        item.m_nLevel = 1;
        item.m_nMode = 2;
        item.m_nItemType = 1;  // no links followed
        item.m_strURLHash = COvSpiderHelper::MakeURLHash(item);
        COvWebSiteSpider::PageScope scope;
        const int answer = spider->DoParseWebPageHtml(site, item, html, CString());
        if (result)
            *result = answer;
        return scope.Tally().Flag();
    }
    CString ThreadPage(const std::string& name, const CString& title) {
        return CString::FromUtf8(
            ("<html><body><div class=\"post\"><h2>" + std::string(title.ToUtf8().GetString()) +
             "</h2><p>Opening " + name + "</p></div><div class=\"post\"><p>Reply " + name +
             " a</p></div><div class=\"post\"><p>Reply " + name + " b</p></div></body></html>")
                .c_str());
    }
};

TEST_P(ForumRoadTest, ForumSubscribedAndGatheredEndToEnd) {
    const int forumSite = SaveForumSite(L"forumrules");
    const int otherSite = SaveForumSite(L"otherrules");
    ASSERT_GT(forumSite, 0);
    AddTemplateRow(1, L"second", 20, otherSite);
    AddTemplateRow(2, L"first", 10, forumSite);
    host.selectBoards = {0, 2};
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", pages.WUrl("/forum/index.html")},
                                                 {L"PAM_PRESETVALUE", L"<CATEGORY>news</CATEGORY>"}}),
              L"");
    EXPECT_EQ(host.boardsOffered, 3);
    EXPECT_EQ(Count(L"SYSBBSFORUM"), 2);
    EXPECT_EQ(
        Scalar(
            L"SELECT COUNT(*) FROM SYSBBSFORUM WHERE CATEGORY='news' AND FORUMNAME IN ('Board 1','Board 3')"),
        L"2");

    const std::vector<int> boards = Ids(L"SELECT SITEID FROM SYSSPIDERSITE ORDER BY SITEID");
    ASSERT_EQ(boards.size(), 2u);
    std::vector<UINT> boardSites;
    std::vector<CString> codes;
    for (int id : boards) {
        SiteRulePtr board = ReadSite(id);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->GetRefSiteID(), forumSite);
        EXPECT_GT(board->GetUSERITEMID(), 0);
        EXPECT_EQ(Scalar(CString(FormatText(L"SELECT FORUMNAME FROM SYSBBSFORUM WHERE FORUMID=%d",
                                            board->GetUSERITEMID()))),
                  board->GetSiteName());
        boardSites.push_back(static_cast<UINT>(id));
        codes.push_back(board->GetSiteCode());
    }

    // One opening post fails to store: its page keeps flag 1 and none of its replies is added.
    ServeForum({"3-2"});
    ASSERT_TRUE(RunSites({boardSites[0], boardSites[1]}, 1));
    EXPECT_EQ(Count(L"BBSTHREAD"), 3);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BBSTHREAD WHERE CATEGORY='news' AND TITLE LIKE 'Thread %' AND "
                     L"BODY LIKE 'Opening %'"),
              L"3");
    EXPECT_EQ(Count(L"BBSREPLY"), 6);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BBSREPLY R JOIN BBSTHREAD T ON R.THREADID=T.THREADID AND "
                     L"R.BODY LIKE 'Reply ' || SUBSTR(T.BODY, 9) || ' _'"),
              L"6");
    std::map<std::string, int> flags;
    for (const CString& code : codes)
        for (const auto& [url, flag] : StoredFlags(code))
            flags[url] = flag;
    for (const char* thread : {"/thread/1-1.html", "/thread/1-2.html", "/thread/3-1.html"})
        EXPECT_EQ(flags[pages.Url(thread)], 2) << thread;
    EXPECT_EQ(flags[pages.Url("/thread/3-2.html")], 1);
    EXPECT_EQ(pages.Count("/other/1.html"), 0);

    // A second run stores nothing new and fetches no stored thread page again.
    ServeForum();
    ASSERT_TRUE(RunSites({boardSites[0], boardSites[1]}, 2));
    EXPECT_EQ(Count(L"BBSTHREAD") + Count(L"BBSREPLY"), 4 + 8);
    for (const char* thread : {"/thread/1-1.html", "/thread/1-2.html", "/thread/3-1.html"})
        EXPECT_EQ(pages.Count(thread), 1) << thread;
}

// A board runs by its template's rule: the log-on, depth, cycle and attachment choices made in the
// template are not hidden by new-site defaults stored with the board (a manual log-on among them,
// which asked for a browser at every run of every board).
TEST_P(ForumRoadTest, BoardsRunByTheirTemplatesSettings) {
    const int forumSite = SaveForumSite(L"logonrules");
    ASSERT_GT(forumSite, 0);
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> chosen = {
        {L"NeedLogin", L"1"},      {L"ManualLogon", L"0"},        {L"SiteLoginURL", L"/logon"},
        {L"MaxSpiderDepth", L"3"}, {L"SpiderOtherSite", L"1"},    {L"SpiderCycVal", L"7"},
        {L"UseProxy", L"1"},       {L"AttFileSaveFolder", L"bbs"}};
    {
        SiteRulePtr rules = ReadSite(forumSite, 0);
        ASSERT_NE(rules, nullptr);
        for (const auto& [name, value] : chosen)
            rules->SetProp(name, value);
        ASSERT_EQ(SaveAt(rules.get(), 0), forumSite);
    }
    AddTemplateRow(1, L"logon", 10, forumSite);
    host.selectBoards = {1};
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", pages.WUrl("/forum/index.html")}}),
              L"");
    const std::vector<int> boards = Ids(L"SELECT SITEID FROM SYSSPIDERSITE ORDER BY SITEID");
    ASSERT_EQ(boards.size(), 1u);
    SiteRulePtr board = ReadSite(boards[0]);
    ASSERT_NE(board, nullptr);
    for (const auto& [name, value] : chosen)
        EXPECT_EQ(board->GetProp(name), CString(value)) << Utf8(name);
    // The board's own part.
    EXPECT_EQ(board->GetSiteName(), L"Board 2");
    EXPECT_EQ(board->GetSiteURL(), pages.WUrl("/board/2.html"));
    EXPECT_EQ(board->GetSYSRESID(), kThreadSheet);
    EXPECT_EQ(board->GetSubSheetID(), kReplySheet);
    EXPECT_EQ(board->GetEnableFlag(), 1);
}

// Subscribing a board already subscribed made a second board site gathering the same pages (and a
// second board record). A board whose site is there is passed over and the user told which; the
// others are subscribed. Silent, nothing is said.
TEST_P(ForumRoadTest, ABoardSubscribedAgainIsNotMadeTwice) {
    const int forumSite = SaveForumSite(L"againrules");
    ASSERT_GT(forumSite, 0);
    AddTemplateRow(1, L"again", 10, forumSite);
    const CString forum = pages.WUrl("/forum/index.html");
    const struct {
        std::vector<int> chosen;
        bool silent;
        const wchar_t* sites;
        const wchar_t* said;
    } rows[] = {
        {{1}, false, L"Board 2", nullptr},
        {{0, 1}, false, L"Board 2|Board 1", L"以下版块已经订阅，没有再次添加：\r\nBoard 2"},
        {{0, 1, 2}, true, L"Board 2|Board 1|Board 3", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.sites));
        host.selectBoards = row.chosen;
        const size_t boxes = host.Boxes().size();
        EXPECT_EQ(Act(L"CallRetrieveBBSForumItems",
                      {{L"PAM_BBSFORUMURL", forum}, {L"PAM_SILENCE", row.silent ? L"1" : L"0"}}),
                  L"");
        EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(SITENAME, '|') FROM (SELECT SITENAME FROM SYSSPIDERSITE ORDER "
                         L"BY SITEID)"),
                  row.sites);
        EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(FORUMNAME, '|') FROM (SELECT FORUMNAME FROM SYSBBSFORUM ORDER "
                         L"BY FORUMID)"),
                  row.sites);
        const std::vector<FakeGuiHost::Box> shown = host.Boxes();
        ASSERT_EQ(shown.size(), boxes + (row.said ? 1 : 0));
        if (row.said) {
            EXPECT_EQ(shown.back().text, row.said);
        }
    }
}

// A thread is stored whole or not at all: when a reply cannot be stored (as when the program is
// killed between the opening post and its replies) the opening post alone was kept, the page
// counted as done, and the missing replies were never gathered. Now nothing of that page is kept,
// the next run fetches it again and stores the thread once with every reply in page order.
TEST_P(ForumRoadTest, AThreadIsStoredWholeOrFetchedAgain) {
    const int forumSite = SaveForumSite(L"wholerules");
    ASSERT_GT(forumSite, 0);
    AddTemplateRow(1, L"whole", 10, forumSite);
    host.selectBoards = {0};
    EXPECT_EQ(Act(L"CallRetrieveBBSForumItems", {{L"PAM_BBSFORUMURL", pages.WUrl("/forum/index.html")}}),
              L"");
    const std::vector<int> boards = Ids(L"SELECT SITEID FROM SYSSPIDERSITE ORDER BY SITEID");
    ASSERT_EQ(boards.size(), 1u);
    const UINT board = static_cast<UINT>(boards[0]);
    const CString code = ReadSite(boards[0])->GetSiteCode();

    ServeForum({}, {"1-2"});
    ASSERT_TRUE(RunSites({board}, 1));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BBSTHREAD WHERE BODY = 'Opening 1-2'"), L"0");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BBSREPLY WHERE BODY LIKE 'Reply 1-2%'"), L"0");
    std::map<std::string, int> flags = StoredFlags(code);
    EXPECT_EQ(flags[pages.Url("/thread/1-1.html")], 2);
    EXPECT_EQ(flags[pages.Url("/thread/1-2.html")], 1);

    ServeForum();
    ASSERT_TRUE(RunSites({board}, 2));
    EXPECT_EQ(pages.Count("/thread/1-1.html"), 1);
    EXPECT_EQ(pages.Count("/thread/1-2.html"), 2);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BBSTHREAD"), L"2");
    for (const char* thread : {"1-1", "1-2"}) {
        SCOPED_TRACE(thread);
        const CString name = CString::FromUtf8(thread);
        EXPECT_EQ(
            Scalar(
                L"SELECT GROUP_CONCAT(R.BODY, ',') FROM (SELECT R.BODY FROM BBSREPLY R JOIN BBSTHREAD T ON "
                L"T.THREADID = R.THREADID WHERE T.BODY = 'Opening " +
                name + L"' ORDER BY R.REPLYID) R"),
            L"Reply " + name + L" a,Reply " + name + L" b");
    }
}

TEST_P(ForumRoadTest, ThreadPageOutcomes) {
    const int forumSite = SaveForumSite(L"threadrules");
    const int noSubSheet = SaveForumSite(L"nosubsheet", 99);
    SiteRulePtr site = ReadSite(forumSite, 0);
    SiteRulePtr plain = ReadSite(noSubSheet, 0);
    ASSERT_TRUE(site && plain);
    struct Row {
        const char* name;
        IOXSpiderSite* site;
        const wchar_t* enableSubSheet;
        int hookAnswer;  // -1: no hook
        bool refusedTitle;
        int threads, replies, flag;
        int rowStatus;  // 0: no row
        const wchar_t* rowText;
    };
    const Row rows[] = {
        {"stored", site.get(), L"1", -1, false, 1, 2, 2, 2, L"采集并入库成功"},
        {"no sub-sheet stores the opening post", plain.get(), L"1", -1, false, 1, 0, 2, 2, L"采集并入库成功"},
        {"switch off", site.get(), L"0", -1, false, 0, 0, 1, 0, nullptr},
        {"hook refuses", site.get(), L"1", 0, false, 0, 0, 2, 2, L"not a wanted thread"},
        {"opening post refused by the sheet", site.get(), L"1", -1, true, 0, 0, 1, 1, nullptr},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.SetAppRunTimeParam(L"PAM_SPIDER_ENABLESUBSHEET", row.enableSubSheet);
        ForumHook::Answer() = row.hookAnswer;
        spider->SetForumPageCallback(row.hookAnswer < 0 ? nullptr : &ForumHook::Hook);
        const std::string name = "t" + std::to_string(++n);
        const CString url = pages.WUrl("/thread/" + name + ".html");
        const int threads = Count(L"BBSTHREAD"), replies = Count(L"BBSREPLY");
        EXPECT_EQ(
            HandlePage(row.site, url, ThreadPage(name, row.refusedTitle ? CString(kRefusedTitle) : L"T")),
            row.flag);
        EXPECT_EQ(Count(L"BBSTHREAD") - threads, row.threads);
        EXPECT_EQ(Count(L"BBSREPLY") - replies, row.replies);
        std::vector<std::pair<int, CString>> logged = RowsOf(url);
        if (!row.rowStatus) {
            EXPECT_TRUE(logged.empty());
            continue;
        }
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].first, row.rowStatus);
        if (row.rowText) {
            EXPECT_EQ(logged[0].second, row.rowText);
        }
    }
}

TEST_P(ForumRoadTest, CrawlerMatchesTemplatesWithAClientOfItsOwn) {
    const int forumSite = SaveForumSite(L"crawlerrules");
    AddTemplateRow(1, L"only", 1, forumSite);
    COXRecordSet forums;
    int siteId = -1;
    CString extra;
    EXPECT_EQ(spider->RetrieveBBSForumItems(L"", &siteId, forums, &extra), 0);
    EXPECT_EQ(pages.Total(), 0);
    EXPECT_EQ(spider->RetrieveBBSForumItems(pages.WUrl("/other/1.html"), &siteId, forums, &extra), 0);
    EXPECT_EQ(pages.Count("/other/1.html"), 1);
    EXPECT_EQ(siteId, -1);

    // Called while a gathering waits on a slow page, and again after that run was stopped: the
    // run's site and client are not touched, and the stop does not reach this fetch.
    const int slow = AddSite(L"slowsite", "/stall");
    ASSERT_EQ(Start({static_cast<UINT>(slow)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(spider->RetrieveBBSForumItems(pages.WUrl("/forum/index.html"), &siteId, forums, &extra), 1);
    EXPECT_EQ(siteId, forumSite);
    EXPECT_EQ(forums.GetCount(), 3);
    EXPECT_EQ(spider->GetSpiderRunStatus(), COvWebSiteSpider::kRunRunning);
    EXPECT_TRUE(HookRecorder::Get().Events().empty());
    spider->StopWebSiteSpider(TRUE);
    Release();
    spider->WaitForSpiderThreads();
    COXRecordSet again;
    EXPECT_EQ(spider->RetrieveBBSForumItems(pages.WUrl("/forum/index.html"), &siteId, again, &extra), 1);
    EXPECT_EQ(again.GetCount(), 3);
}

// Micro-blog pages: entries keyed by the hash of their content.
class MicroBlogTest : public ForumWorld {
protected:
    void SetUp() override {
        ForumWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(
            L"CREATE TABLE BLOG (BLOGID INT PRIMARY KEY, AUTHOR VARCHAR(50), TEXT VARCHAR(200), POSTDATE "
            L"VARCHAR(30), LIKES INT, URLADDR VARCHAR(250), URLHASH VARCHAR(50), RECCODE VARCHAR(40), "
            L"ATTCOUNT "
            L"INT, USERID VARCHAR(20))");
        for (int position : {0, 1})
            for (int resId : {80, 81})
                metadata.AddTemplate(
                    TemplateRow(resId, resId == 80 ? L"RES_BLOGHASH" : L"RES_BLOGPLAIN", L"微博", L"BLOG"),
                    DictRow(L"BLOG", L"BLOGID"),
                    {Field(1, L"BLOGID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                     Field(2, L"AUTHOR", 0, 50, {{L"SPIDERFLAG", L"1"}}),
                     Field(3, L"TEXT", 0, 200,
                           {{L"SPIDERFLAG", L"1"}, {L"HASHFLAG", resId == 80 ? L"1" : L"0"}}),
                     Field(4, L"POSTDATE", 1, 0, {{L"SPIDERFLAG", L"1"}}),
                     Field(5, L"LIKES", 2, 0, {{L"SPIDERFLAG", L"1"}}),
                     Field(6, L"URLADDR", 0, 250, {{L"SPIDERFLAG", L"1"}}), Field(7, L"URLHASH", 0, 50),
                     Field(8, L"RECCODE", 0, 40), Field(9, L"ATTCOUNT", 2, 0), Field(10, L"USERID", 0, 20)},
                    position);
        ResetServiceCaches();
    }
    SiteRulePtr BlogSite(const wchar_t* code, int sheet) {
        SiteRulePtr site = MakeSite(code, L"http://127.0.0.1:9/blog", sheet,
                                    {{L"SiteType", L"3"}, {L"RecordSeprater", L"</li>"}});
        if (!site)
            return site;
        AddSheetField(site.get(), sheet, L"AUTHOR", L"<b>", L"</b>");
        AddSheetField(site.get(), sheet, L"TEXT", L"<i>", L"</i>");
        AddSheetField(site.get(), sheet, L"POSTDATE", L"<u>", L"</u>");
        AddSheetField(site.get(), sheet, L"LIKES", L"<s>", L"</s>");
        AddSheetField(site.get(), sheet, L"URLADDR", L"<a>", L"</a>");
        return site;
    }
    // A micro-blog page handled as the crawler handles it; its stored flag.
    int HandleBlogPage(IOXSpiderSite* site, const CString& url, const CString& html) {
        CURLItem item;
        item.m_strURL = url;
        item.m_strTitle = L"blog";
        item.m_nTaskID = 3;
        item.m_nLevel = 1;
        item.m_nMode = 2;
        item.m_strURLHash = COvSpiderHelper::MakeURLHash(item);
        COvWebSiteSpider::PageScope scope;
        spider->DoStructMicroBlogPageHtml(site, item, html, CString());
        return scope.Tally().Flag();
    }
    static CString Entry(const wchar_t* author, const wchar_t* text, const wchar_t* date = L"",
                         const wchar_t* likes = L"", const wchar_t* url = L"") {
        CString entry = L"<li>";
        if (*author)
            entry += CString(L"<b>") + author + L"</b>";
        if (*text)
            entry += CString(L"<i>") + text + L"</i>";
        if (*date)
            entry += CString(L"<u>") + date + L"</u>";
        if (*likes)
            entry += CString(L"<s>") + likes + L"</s>";
        if (*url)
            entry += CString(L"<a>") + url + L"</a>";
        return entry + L"</li>";
    }
    int Rows() { return Count(L"BLOG"); }
};

TEST_P(MicroBlogTest, EntriesWithHashFieldsAreStoredOnce) {
    spider->GetSpiderURLLog().ClearSpiderURLBuffer();
    SiteRulePtr site = BlogSite(L"bloghash", 80);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(HandleBlogPage(site.get(), L"http://127.0.0.1:9/blog/1",
                             Entry(L"ann", L"first post") + Entry(L"bob", L"second post")),
              2);
    EXPECT_EQ(Rows(), 2);
    // A repeat on a later page is skipped without a row; an entry without its hash value too.
    EXPECT_EQ(
        HandleBlogPage(site.get(), L"http://127.0.0.1:9/blog/2",
                       Entry(L"bob", L"second post") + Entry(L"cid", L"third post") + Entry(L"dan", L"")),
        2);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BLOG WHERE TEXT='second post'"), L"1");
}

TEST_P(MicroBlogTest, SheetWithoutHashFieldsUsesItsTextValues) {
    spider->GetSpiderURLLog().ClearSpiderURLBuffer();
    SiteRulePtr site = BlogSite(L"blogplain", 81);
    ASSERT_NE(site, nullptr);
    const CString page = Entry(L"ann", L"words") + Entry(L"", L"", L"2024-01-02", L"5");
    HandleBlogPage(site.get(), L"http://127.0.0.1:9/blog/1", page);
    EXPECT_EQ(Rows(), 2);
    // The text entry is known again; the entry of a date and an integer has no key and is stored
    // again.
    HandleBlogPage(site.get(), L"http://127.0.0.1:9/blog/2", page);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BLOG WHERE LIKES=5"), L"2");
}

// Entries of one page shared one page item: the address and key of one entry reached the next,
// so entries without an address of their own were stored with another entry's.
TEST_P(MicroBlogTest, EachEntryKeepsItsOwnAddressAndKey) {
    spider->GetSpiderURLLog().ClearSpiderURLBuffer();
    SiteRulePtr site = BlogSite(L"blogmend", 80);
    ASSERT_NE(site, nullptr);
    const CString pageUrl = L"http://127.0.0.1:9/blog/mend";
    const CString page = Entry(L"ann", L"one") +
                         Entry(L"bob", L"two", L"", L"", L"http://127.0.0.1:9/own/2") +
                         Entry(L"cid", L"three");
    EXPECT_EQ(HandleBlogPage(site.get(), pageUrl, page), 2);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BLOG WHERE URLADDR='http://127.0.0.1:9/blog/mend'"), L"2");
    EXPECT_EQ(Scalar(L"SELECT URLADDR FROM BLOG WHERE TEXT='two'"), L"http://127.0.0.1:9/own/2");
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT URLHASH) FROM BLOG"), L"3");
    HandleBlogPage(site.get(), pageUrl, page);
    EXPECT_EQ(Rows(), 3);
}

// The page's text came to keep an empty line of two BRs and the page's blank before a comma
// after a tag: the key of an entry gathered before changed, and it was stored again.
TEST_P(MicroBlogTest, EntriesGatheredBeforeTheTextKeptEmptyLinesAreKnown) {
    spider->GetSpiderURLLog().ClearSpiderURLBuffer();
    SiteRulePtr site = BlogSite(L"blogkeys", 80);
    ASSERT_NE(site, nullptr);
    struct Row {
        const char* name;
        const wchar_t* keyedBefore;  // the text the key was made of then
        const wchar_t* entry;
    } rows[] = {
        {"an empty line of two BRs", L"one\r\nmore", L"one<br><br>more"},
        {"a blank before a comma after a tag", L"two x, y", L"two <b>x</b> , y"},
        {"both at once", L"three\r\nx.", L"three<br><br><br><b>x</b> ."},
        {"a blank before a comma inside one text", L"four , y", L"four , y"},
    };
    int page = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        spider->GetSpiderURLLog().SetURLItemSpiderFlag(
            DataEncrypt::COXDataEncrypt::MakeStringHash(row.keyedBefore), L"http://127.0.0.1:9/blog/old",
            L"old", 1, 2);
        const int before = Rows();
        HandleBlogPage(site.get(), FormatText(L"http://127.0.0.1:9/blog/k%d", ++page).c_str(),
                       Entry(L"ann", row.entry));
        EXPECT_EQ(Rows(), before);
    }
    // A new entry is stored with the text as the page shows it, and known on the next page.
    HandleBlogPage(site.get(), L"http://127.0.0.1:9/blog/new", Entry(L"bob", L"new<br><br>line , end"));
    EXPECT_EQ(Scalar(L"SELECT TEXT FROM BLOG WHERE AUTHOR='bob'"), L"new\r\n\r\nline , end");
    HandleBlogPage(site.get(), L"http://127.0.0.1:9/blog/new2", Entry(L"bob", L"new<br><br>line , end"));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM BLOG WHERE AUTHOR='bob'"), L"1");
}

}  // namespace

ORVO_SPIDER_APP_SUITE(ForumRoadTest);
ORVO_SPIDER_APP_SUITE(MicroBlogTest);
