// The crawler's run control: the site queue, runs, the due test, stop and the restart rule.
#include "OvSpiderMod/CrawlerWorld.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "OvSpiderMod/siterule/ISpiderSiteField.h"

class CrawlerRunTest : public CrawlerWorld {};

// {E, E, 0}: E queued once and gathered once; an id of no enabled site reaches only the hook.
TEST_P(CrawlerRunTest, QueuesEachEnabledSiteOnce) {
    int site = AddSite(L"e1", "/start");
    int disabled = AddSite(L"e2", "/article/2");
    Exec(CString(FormatText(L"UPDATE SYSSPIDERSITE SET ENABLEFLAG=0 WHERE SITEID=%d", disabled)));
    ASSERT_EQ(Start({UINT(site), UINT(site), 0, UINT(disabled), 99999}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    EXPECT_EQ(Count("/start"), 1);
    EXPECT_EQ(Count("/article/2"), 0);
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_FALSE(events[i].hasSite);
        EXPECT_EQ(events[i].result, 0);
        EXPECT_EQ(events[i].message, L"站点任务不存在");
    }
    EXPECT_EQ(events[0].siteId, disabled);
    EXPECT_EQ(events[1].siteId, 99999);
    EXPECT_TRUE(events[2].hasSite);
    EXPECT_EQ(events[2].siteId, site);
    EXPECT_EQ(events[2].result, 1);
    std::vector<WPARAM> kinds;
    for (const ReceivedMessage& m : SiteMessages(site, 3))
        kinds.push_back(m.wParam);
    EXPECT_EQ(kinds, (std::vector<WPARAM>{0, 1, 2}));
    EXPECT_TRUE(SiteMessages(disabled).empty());
    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);
    EXPECT_EQ(app.GetAppRunTimeParam(L"SPIDER_RUNSTATUS"), L"0");
    EXPECT_EQ(spider->GetSpiderRunStatus(), 0);
    EXPECT_EQ(RunStatuses(), (std::vector<CString>{L"3", L"0"}));
}

TEST_P(CrawlerRunTest, EmptyOrUnknownListsStartNoRun) {
    EXPECT_EQ(Start({}), 0);
    EXPECT_EQ(spider->StartSpiderWebSitesByText(L""), 0);
    EXPECT_EQ(spider->StartSpiderWebSitesByText(L"abc"), 0);
    EXPECT_EQ(Start({424242}), 1);
    EXPECT_EQ(spider->GetQueuedSiteCount(), 0);
    spider->WaitForSpiderThreads();
    EXPECT_EQ(HookRecorder::Get().runsDone, 0);
    EXPECT_TRUE(tasks.Messages(WM_SPIDER_RUNSTATUS).empty());
}

// A second start during a run only extends the queue of that run (the first site's page is held
// until the second start is in).
TEST_P(CrawlerRunTest, SecondStartExtendsTheRun) {
    int first = AddSite(L"a1", "/stall");
    int second = AddSite(L"b1", "/start");
    ASSERT_EQ(Start({UINT(first)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(spider->GetSpiderRunStatus(), 3);
    ASSERT_EQ(spider->StartSpiderWebSitesByText(CString(FormatText(L"%d", second))), 1);
    Release();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(HookRecorder::Get().runsDone, 1);
    EXPECT_EQ(Count("/stall"), 1);
    EXPECT_EQ(Count("/start"), 1);
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].siteId, first);
    EXPECT_EQ(events[1].siteId, second);
}

// A site that is not due: status 3, 0x2501 wParam 4, the hook with result 2, no request.
TEST_P(CrawlerRunTest, SiteNotDueIsSkipped) {
    int site = AddSite(L"n1", "/start");
    HookRecorder::Get().dueAnswer = 0;
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    EXPECT_EQ(TotalCount(), 0);
    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].result, 2);
    auto messages = SiteMessages(site, 2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].wParam, 4u);
    EXPECT_EQ(messages[1].bag.GetValue(L"PAM_SPIDERSITE_ERROR"), L"采集站点未到更新时间");
}

// A stop without a run does not wait for crawl threads: after a run that took a stop wait of a
// minute, both stops answer well within it.
TEST_P(CrawlerRunTest, StopWhileIdleAnswersAtOnce) {
    app.SetAppRunTimeParam(L"SPIDERSTOPWAIT", L"60000");
    int site = AddSite(L"i1", "/start");
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    app.GetAppRunTimeParams()->RemoveKey(L"SPIDER_RUNSTATUS");
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(spider->StopWebSiteSpider(TRUE), 1);
    EXPECT_EQ(spider->StopWebSiteSpider(FALSE), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(50));
    EXPECT_EQ(spider->GetSpiderRunStatus(), 0);
    EXPECT_EQ(app.GetAppRunTimeParam(L"SPIDER_RUNSTATUS"), L"");
}

// Stop of the current site only: A ends as cut short (status 5, not 1, which the site list showed as
// 正在采集 while nothing ran), B is gathered, one final "0".
TEST_P(CrawlerRunTest, StopCurrentSiteGoesOnWithTheNext) {
    int a = AddSite(L"sa", "/stall");
    int b = AddSite(L"sb", "/start");
    ASSERT_EQ(Start({UINT(a), UINT(b)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(spider->StopWebSiteSpider(FALSE), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    EXPECT_EQ(SiteColumn(a, L"SPIDERSTATUS"), 5);
    EXPECT_EQ(SiteColumn(b, L"SPIDERSTATUS"), 3);
    EXPECT_EQ(Count("/start"), 1);
    spider->WaitForSpiderThreads();
    std::vector<CString> statuses = RunStatuses();
    EXPECT_EQ(statuses, (std::vector<CString>{L"3", L"0"}));
    EXPECT_EQ(RunEndLine().Left(5), L"采集已完成");
}

// Stop of all: the sites still queued are reported as interrupted with status 5 (cut short); the
// run ends.
TEST_P(CrawlerRunTest, StopAllDrainsTheQueue) {
    int a = AddSite(L"ta", "/stall");
    int b = AddSite(L"tb", "/start");
    int c = AddSite(L"tc", "/article/1");
    ASSERT_EQ(Start({UINT(a), UINT(b), UINT(c)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(spider->StopWebSiteSpider(TRUE), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(spider->GetSpiderRunStatus(), 0);
    EXPECT_EQ(Count("/start") + Count("/article/1"), 0);
    for (int id : {b, c}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(SiteColumn(id, L"SPIDERSTATUS"), 5);
        auto messages = SiteMessages(id, 2);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].wParam, 3u);
        EXPECT_EQ(messages[1].bag.GetValue(L"PAM_SPIDERSITE_ERROR"), L"用户中断采集");
    }
    EXPECT_EQ(SiteColumn(a, L"SPIDERSTATUS"), 5);
    EXPECT_EQ(RunStatuses(), (std::vector<CString>{L"3", L"0"}));
    // The status bar said "采集已完成" after the user's stop, while the sites were left unfinished,
    // and counted the page the stop cut short as failed.
    EXPECT_EQ(RunEndLine(), L"采集已停止,共采集到0条记录,失败0个页面");
}

// Ids queued while a stop-all winds down are not drained with the stopped run: once it has
// finished, a run of their own gathers them.
TEST_P(CrawlerRunTest, SitesQueuedDuringWindDownGetANewRun) {
    int a = AddSite(L"ra", "/stall");
    int b = AddSite(L"rb", "/article/1");
    int c = AddSite(L"rc", "/start");
    ASSERT_EQ(Start({UINT(a), UINT(b)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    std::thread stopper([this] { spider->StopWebSiteSpider(TRUE); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (spider->GetSpiderRunStatus() != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(spider->GetSpiderRunStatus(), 1);
    EXPECT_EQ(Start({UINT(c)}), 1);
    stopper.join();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(2));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(Count("/article/1"), 0);
    EXPECT_EQ(Count("/start"), 1);
    EXPECT_EQ(SiteColumn(b, L"SPIDERSTATUS"), 5);
    EXPECT_EQ(SiteColumn(c, L"SPIDERSTATUS"), 3);
    EXPECT_EQ(RunStatuses(4), (std::vector<CString>{L"3", L"0", L"3", L"0"}));
}

// A stop ends a DelaySeconds wait at once: well within the two minutes of the delay.
TEST_P(CrawlerRunTest, StopEndsTheSiteDelay) {
    int site = AddSite(L"d1", "/stall", {{L"DelayGather", L"1"}, {L"DelaySeconds", L"120"}});
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    std::atomic<bool> waited{false};
    std::thread delay([&] {
        spider->DelaySpiderRequest(1);
        waited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(waited.load());
    auto begin = std::chrono::steady_clock::now();
    spider->StopWebSiteSpider(TRUE);
    delay.join();
    EXPECT_TRUE(waited.load());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60));
}

// Pages whose server has gone (nothing listens on its port): the run ends saying it ended with
// failed pages and how many, the site is left cut short (5, taken up at the next run whatever its
// cycle) and the pages stay out of the site's URL log, so every later run fetches them again. The
// run ended "采集已完成" and the site 完成, and after two such runs the pages were never fetched again.
TEST_P(CrawlerRunTest, PagesOfAServerThatWentAwayAreTakenUpAgain) {
    // A port taken and let go again: nothing listens there.
    int deadPort = 0;
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(probe, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
        deadPort = ntohs(address.sin_port);
        close(probe);
    }
    ASSERT_GT(deadPort, 0);
    const std::string gone = "http://127.0.0.1:" + std::to_string(deadPort);
    const std::vector<std::string> articles = {gone + "/article/1", gone + "/article/2"};
    SetLinks("/list/8", articles);
    int site = AddListSite(L"gone1", "/list/8", {{L"SpiderOtherSite", L"1"}});
    ASSERT_GT(site, 0);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Start({UINT(site)}), 1);
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(run));
        spider->WaitForSpiderThreads();
        ASSERT_EQ(RunStatuses(2 * run).size(), 2u * run);
        for (const std::string& article : articles) {
            int rows = 0;
            for (const ReceivedMessage& m : urlLog.Messages(WM_SPIDER_URLLOG))
                rows += m.row.strURL == CString::FromUtf8(article.c_str()) && !m.row.nSuccess ? 1 : 0;
            EXPECT_EQ(rows, run) << article;
        }
        EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 5);
        EXPECT_EQ(RunEndLine(), L"采集已结束(有页面失败),共采集到0条记录,失败2个页面");
    }
}

// A field script that never returns, with no step bound, holds its crawl thread until the user
// stops the run: the stop ends the script, the run ends as stopped and the article is not stored.
// The script fetches "/article/9" just before its loop, so the stop comes while it loops.
TEST_P(CrawlerRunTest, TheStopEndsAFieldScriptThatNeverReturns) {
    app.SetAppSysParam(L"SCRIPTMAXSTEPS", L"0");
    SetLinks("/list/9", {"/article/1"});
    SiteRulePtr rule = MakeSite(L"loop", WUrl("/list/9"), 50, {{L"NeedScript", L"1"}});
    ASSERT_NE(rule, nullptr);
    AddURLFilter(rule.get(), L"0", L"article", L"2");
    ISpiderSiteField* field = rule->AddSiteField(L"TITLE", 0, 50);
    field->SetExtractFieldMethod(2);
    field->SetExtractParam1(L"<body>");
    field->SetExtractParam2(L"</body>");
    field->SetExtractScript(CString(L"function ParseFieldValue(u, v, h)\n  GetHtmlFromURL('") +
                            WUrl("/article/9") + L"', '', '')\n  while true do end\nend");
    CString error;
    const int site = SaveSite(rule.get(), &error);
    ASSERT_GT(site, 0) << Utf8(error);
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(WaitRequest("/article/9"));
    EXPECT_EQ(spider->StopWebSiteSpider(TRUE), 1);
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(spider->GetSpiderRunStatus(), 0);
    EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 5);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM NEWS"), L"0");
    EXPECT_EQ(RunEndLine(), L"采集已停止,共采集到0条记录,失败0个页面");
}

ORVO_SPIDER_APP_SUITE(CrawlerRunTest);
