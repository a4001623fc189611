// Whole runs of the crawler over a loopback site: every page once, the order of the reports,
// the end of a site after its last page, the crawl-thread bound and the pauses.
#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"

namespace {

std::vector<std::string> Paths(const char* prefix, int from, int to) {
    std::vector<std::string> paths;
    for (int i = from; i <= to; ++i)
        paths.push_back(std::string(prefix) + std::to_string(i));
    return paths;
}

}  // namespace

class CrawlerGatherTest : public CrawlerWorld {};

// One start page, four list pages (role 1) and forty articles (role 2): each fetched once, the
// site ends once with result 1 after the last fetch, and the reports come in order.
TEST_P(CrawlerGatherTest, GathersEveryPageOnceAndReportsInOrder) {
    SetLinks("/start", Paths("/list/", 1, 4));
    for (int list = 1; list <= 4; ++list)
        SetLinks("/list/" + std::to_string(list), Paths("/article/", list * 10 - 9, list * 10));
    int site = AddListSite(L"g1", "/start");
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    auto lastFetch = LastServed();
    EXPECT_EQ(TotalCount(), 45);
    EXPECT_EQ(Count("/start"), 1);
    for (const std::string& path : Paths("/list/", 1, 4))
        EXPECT_EQ(Count(path), 1) << path;
    for (const std::string& path : Paths("/article/", 1, 40))
        EXPECT_EQ(Count(path), 1) << path;
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].result, 1);
    EXPECT_GE(events[0].when, lastFetch);

    std::vector<ReceivedMessage> siteMessages = SiteMessages(site, 3);
    ASSERT_EQ(siteMessages.size(), 3u);
    EXPECT_EQ(siteMessages[0].wParam, 0u);
    EXPECT_EQ(siteMessages[1].wParam, 1u);
    EXPECT_EQ(siteMessages[2].wParam, 2u);
    EXPECT_EQ(siteMessages[2].bag.GetValue(L"PAM_SPIDERSITE_RESULT"), L"1");
    EXPECT_EQ(RunStatuses(), (std::vector<CString>{L"3", L"0"}));
    std::vector<ReceivedMessage> runs = tasks.Messages(WM_SPIDER_RUNSTATUS);
    EXPECT_EQ(runs.back().bag.GetValue(L"PAM_SPIDER_TOTALCOUNT"), L"0");
    EXPECT_EQ(app.GetAppRunTimeParam(L"SPIDER_RUNSTATUS"), L"0");
    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);

    CStringArray hashes;
    ASSERT_EQ(Facade()->OpenSpiderSiteLog(L"g1", hashes, nullptr, 0, nullptr, nullptr), 1);
    CURLItem start;
    start.m_strURL = WUrl("/start");
    CString hash = COvSpiderHelper::MakeURLHash(start);
    bool logged = false;
    for (INT_PTR i = 0; i < hashes.GetSize(); ++i)
        logged = logged || hashes[i].CompareNoCase(hash) == 0;
    EXPECT_TRUE(logged) << Utf8(hash);
    Facade()->CloseSpiderSiteLog(L"g1", nullptr);
}

// The site ended when the client's request count fell to zero, which the crawl threads' start
// left to chance: ten runs in a row, five threads, no pauses, each page exactly once and the
// site's end after its last fetch.
TEST_P(CrawlerGatherTest, SiteEndsOnlyAfterItsLastPage) {
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"5");
    SetLinks("/start", Paths("/article/", 1, 59));
    int site = AddListSite(L"m1", "/start", {{L"DisableURLLog", L"1"}});
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE(run);
        ResetCounts();
        ASSERT_EQ(Start({UINT(site)}), 1);
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(run));
        auto lastFetch = LastServed();
        EXPECT_EQ(TotalCount(), 60);
        EXPECT_EQ(Count("/start"), 1);
        for (const std::string& path : Paths("/article/", 1, 59))
            ASSERT_EQ(Count(path), 1) << path;
        auto events = HookRecorder::Get().Events();
        ASSERT_EQ(events.size(), static_cast<size_t>(run));
        EXPECT_EQ(events.back().result, 1);
        EXPECT_GE(events.back().when, lastFetch);
        spider->WaitForSpiderThreads();
        EXPECT_EQ(spider->GetPendingWorkCount(), 0);
    }
}

// "MAXSPIDERCOUNT" 0, 6 or missing: at most three requests in flight; 1: one.
TEST_P(CrawlerGatherTest, CrawlThreadsFollowMaxSpiderCount) {
    SetLinks("/start", Paths("/slow/", 1, 9));
    struct Row {
        const char* name;
        const wchar_t* value;  // null: not set
        int most;
    };
    const Row rows[] = {{"missing", nullptr, 3}, {"zero", L"0", 3}, {"six", L"6", 3}, {"one", L"1", 1}};
    int site = AddSite(L"x1", "/start", {{L"DisableURLLog", L"1"}});
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.value)
            app.SetAppUserParam(L"MAXSPIDERCOUNT", row.value);
        ResetCounts();
        size_t before = tasks.Messages(WM_SPIDER_THREADCOUNT).size();
        ASSERT_EQ(Start({UINT(site)}), 1);
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(++run));
        spider->WaitForSpiderThreads();
        EXPECT_EQ(TotalCount(), 10);
        EXPECT_EQ(MaxInFlight(), row.most);
        std::vector<ReceivedMessage> counts = tasks.Messages(WM_SPIDER_THREADCOUNT);
        LPARAM most = 0;
        for (size_t i = before; i < counts.size(); ++i)
            most = std::max(most, counts[i].lParam);
        EXPECT_EQ(most, row.most);
    }
}

// With "SPIDERPAGEPAUSE" at its default the site ends at least 300 ms after its last page was
// served, and a six-page site takes at least 250 ms longer than without pauses.
TEST_P(CrawlerGatherTest, PagePauseSpacesTheSite) {
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    SetLinks("/start", Paths("/article/", 1, 5));
    int site = AddSite(L"p1", "/start", {{L"DisableURLLog", L"1"}});
    auto timed = [&](int run) {
        auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(Start({UINT(site)}), 1);
        EXPECT_TRUE(HookRecorder::Get().WaitRuns(run));
        return HookRecorder::Get().Events().back().when - begin;
    };
    auto without = timed(1);
    app.GetAppRunTimeParams()->RemoveKey(L"SPIDERPAGEPAUSE");
    auto with = timed(2);
    EXPECT_EQ(TotalCount(), 12);
    EXPECT_GE(HookRecorder::Get().Events().back().when - LastServed(), std::chrono::milliseconds(300));
    EXPECT_GE(with - without, std::chrono::milliseconds(250));
}

ORVO_SPIDER_APP_SUITE(CrawlerGatherTest);
