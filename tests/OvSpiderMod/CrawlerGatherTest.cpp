// Whole runs of the crawler over a loopback site: the end of a site after its last page, the
// crawl-thread bound and the pauses.
#include "OvSpiderMod/CrawlerWorld.h"

namespace {

std::vector<std::string> Paths(const char* prefix, int from, int to) {
    std::vector<std::string> paths;
    for (int i = from; i <= to; ++i)
        paths.push_back(std::string(prefix) + std::to_string(i));
    return paths;
}

}  // namespace

class CrawlerGatherTest : public CrawlerWorld {};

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
        // The first pages wait for a second request, so that two threads always overlap.
        HoldSlowUntilInFlight(std::min(row.most, 2));
        // The run before has told its last count (none left), so what follows is this run's.
        ASSERT_TRUE(tasks.WaitFor([](const std::vector<ReceivedMessage>& messages) {
            for (auto m = messages.rbegin(); m != messages.rend(); ++m)
                if (m->msg == WM_SPIDER_THREADCOUNT)
                    return m->lParam == 0;
            return true;
        }));
        size_t before = tasks.Messages(WM_SPIDER_THREADCOUNT).size();
        ASSERT_EQ(Start({UINT(site)}), 1);
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(++run));
        spider->WaitForSpiderThreads();
        EXPECT_EQ(TotalCount(), 10);
        // The server sees at most the cap at once; under load the threads may not all overlap.
        EXPECT_LE(MaxInFlight(), row.most);
        EXPECT_GE(MaxInFlight(), std::min(row.most, 2));
        std::vector<ReceivedMessage> counts = tasks.Messages(WM_SPIDER_THREADCOUNT);
        LPARAM most = 0;
        for (size_t i = before; i < counts.size(); ++i)
            most = std::max(most, counts[i].lParam);
        EXPECT_EQ(most, row.most);
    }
}

// With "SPIDERPAGEPAUSE" at its default the site ends at least the pause after its last page was
// served.
TEST_P(CrawlerGatherTest, PagePauseSpacesTheSite) {
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    app.GetAppRunTimeParams()->RemoveKey(L"SPIDERPAGEPAUSE");
    SetLinks("/start", Paths("/article/", 1, 5));
    int site = AddSite(L"p1", "/start", {{L"DisableURLLog", L"1"}});
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    const auto pause = std::chrono::milliseconds(COvWebSiteSpider::kDefaultPagePause);
    EXPECT_EQ(TotalCount(), 6);
    EXPECT_EQ(Arrivals().size(), 6u);
    // A lower bound only, which load cannot break.
    EXPECT_GE(HookRecorder::Get().Events().back().when - LastServed(), pause);
}

ORVO_SPIDER_APP_SUITE(CrawlerGatherTest);
