// The module's exit during a run (last in the program: it stops the module's script client). The
// exit returned after a bounded wait while crawl threads could still run on the crawler the
// process was about to destroy.
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/OvSpiderMod.h"

class ZCrawlerExitTest : public CrawlerWorld {};

TEST_P(ZCrawlerExitTest, ExitDuringARunWaitsForTheCrawlerThreads) {
    CString scratch = GetAppFolder() + L"/apptmp";
    ASSERT_TRUE(COXAppUtility::IsExistDerectory(scratch));
    ASSERT_TRUE(COXAppUtility::WriteToFile(scratch + L"/left.tmp", L"x"));
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"2");
    SetLinks("/start", {"/stall", "/article/1", "/article/2", "/article/3"});
    int site = AddSite(L"ex", "/start", {{L"DisableURLLog", L"1"}});
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(ApplicationExiting(), 1);
    EXPECT_EQ(spider->GetSpiderRunStatus(), 0);
    EXPECT_EQ(spider->GetPendingWorkCount(), 0);
    EXPECT_EQ(HookRecorder::Get().runsDone, 1);
    int calls = HookRecorder::Get().calls.load();
    int requests = TotalCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(HookRecorder::Get().calls.load(), calls);
    EXPECT_EQ(TotalCount(), requests);
    EXPECT_TRUE(COXAppUtility::IsExistDerectory(scratch));
    EXPECT_FALSE(COXAppUtility::IsExistFile(scratch + L"/left.tmp"));
}

ORVO_SPIDER_APP_SUITE(ZCrawlerExitTest);
