// The start and end of a site, one site per run: the start hook, the site script's StartSite, the
// script file, a failing start page, and what the end stores.
#include <functional>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/CrawlerWorld.h"

class CrawlerSiteTest : public CrawlerWorld {};

namespace {

const wchar_t kErrorStart[] =
    L"function StartSite(url, name, params) return "
    L"'<ERROR><ERRORCODE>0</ERRORCODE><ERRORSTRING>no start "
    L"today</ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>'"
    L" end";
const wchar_t kStopStart[] =
    L"function StartSite(url, name, params) return '<ROOT><PAM_NEEDCONTINUE>0</PAM_NEEDCONTINUE></ROOT>' end";
const wchar_t kGoOnStart[] =
    L"function StartSite(url, name, params) return '<ROOT><PAM_NEEDCONTINUE>1</PAM_NEEDCONTINUE></ROOT>' end";

}  // namespace

TEST_P(CrawlerSiteTest, StartAndEndOfOneSite) {
    COXAppUtility::CreateDerectory(GetAppFolder() + L"/script");
    COXAppUtility::WriteToFile(GetAppFolder() + L"/script/empty.lua", L"");
    SetLinks("/list/9", {"/stall"});
    struct Row {
        const char* name;
        std::string path;
        std::vector<std::pair<const wchar_t*, CString>> settings;
        int startAnswer;         // the site-start hook's answer
        bool stop;               // stop the run while the start page is in flight
        int status;              // SPIDERSTATUS at the end
        int requests;            // requests of the start page
        int result;              // the site-event hook's result
        const wchar_t* message;  // its text; null: not empty
        int passes;              // SPIDERCOUNT at the end
    };
    const Row rows[] = {
        {"start hook refuses", "/start", {}, 0, false, 3, 0, 1, L"", 1},
        {"empty script file",
         "/start",
         {{L"SpiderMethod", L"2"}, {L"ScriptFilePath", L"script/empty.lua"}},
         1,
         false,
         4,
         0,
         0,
         L"采集脚本文件为空",
         1},
        {"StartSite answers an error",
         "/start",
         {{L"NeedScript", L"1"}, {L"StartSiteSpiderScript", kErrorStart}},
         1,
         false,
         4,
         0,
         0,
         L"no start today",
         1},
        {"StartSite says stop",
         "/start",
         {{L"NeedScript", L"1"}, {L"StartSiteSpiderScript", kStopStart}},
         1,
         false,
         3,
         0,
         1,
         L"",
         1},
        {"StartSite says go on",
         "/start",
         {{L"NeedScript", L"1"}, {L"StartSiteSpiderScript", kGoOnStart}},
         1,
         false,
         3,
         1,
         1,
         L"",
         1},
        {"start page 404", "/status/404", {}, 1, false, 4, 1, 0, nullptr, 0},
        {"stopped run",
         "/list/9",
         {{L"ScanSitePageOnce", L"1"}, {L"EnableSitePage", L"1"}, {L"DoneDelete", L"1"}},
         1,
         true,
         5,  // cut short: no longer 1, which read 正在采集 while nothing ran
         1,
         1,
         L"",
         0},  // a stopped run is not counted
    };
    int run = 0;
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetCounts();
        HookRecorder::Get().siteStartAnswer = row.startAnswer;
        std::wstring code = L"st" + std::to_wstring(++number);
        // One address per row: the server keeps one site per address.
        int site = AddSite(code.c_str(), row.path + "?row=" + std::to_string(number), row.settings);
        ASSERT_GT(site, 0);
        Exec(CString(FormatText(L"UPDATE SYSSPIDERSITE SET SPIDERCOUNT=0 WHERE SITEID=%d", site)));
        ASSERT_EQ(Start({UINT(site)}), 1);
        if (row.stop) {
            ASSERT_TRUE(WaitRequest("/stall"));
            spider->StopWebSiteSpider(TRUE);
        }
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(++run));
        spider->WaitForSpiderThreads();
        EXPECT_EQ(Count(row.path), row.requests);
        EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), row.status);
        EXPECT_EQ(SiteColumn(site, L"SPIDERCOUNT"), row.passes);
        auto events = HookRecorder::Get().Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().siteId, site);
        EXPECT_EQ(events.back().result, row.result);
        if (row.message)
            EXPECT_EQ(events.back().message, row.message);
        else
            EXPECT_FALSE(events.back().message.IsEmpty());
        if (row.stop) {
            // Neither "DONEDELETE" (which deletes the site) nor "PAGESCANED" was stored.
            EXPECT_EQ(
                Scalar(CString(FormatText(L"SELECT COUNT(*) FROM SYSSPIDERSITE WHERE SITEID=%d", site))),
                L"1");
            EXPECT_EQ(SiteColumn(site, L"PAGESCANED"), 0);
        }
    }
}

// MaxSpiderCount 3 allows three runs: the run that makes SPIDERCOUNT 3 stores the site disabled
// (it took a fourth), and one before it leaves the site enabled.
TEST_P(CrawlerSiteTest, LastAllowedPassDisablesTheSite) {
    struct Row {
        int countBefore;
        int enabledAfter;
    };
    int runs = 0;
    for (const Row row : {Row{1, 1}, Row{2, 0}}) {
        SCOPED_TRACE(row.countBefore);
        const std::wstring code = L"mx" + std::to_wstring(row.countBefore);
        int site = AddSite(code.c_str(), "/start?mx=" + std::to_string(row.countBefore),
                           {{L"MaxSpiderCount", L"3"}});
        Exec(CString(
            FormatText(L"UPDATE SYSSPIDERSITE SET SPIDERCOUNT=%d WHERE SITEID=%d", row.countBefore, site)));
        ASSERT_EQ(Start({UINT(site)}), 1);
        ASSERT_TRUE(HookRecorder::Get().WaitRuns(++runs));
        spider->WaitForSpiderThreads();
        EXPECT_EQ(SiteColumn(site, L"SPIDERCOUNT"), row.countBefore + 1);
        EXPECT_EQ(SiteColumn(site, L"ENABLEFLAG"), row.enabledAfter);
        EXPECT_EQ(SiteColumn(site, L"SPIDERSTATUS"), 3);
    }
}

ORVO_SPIDER_APP_SUITE(CrawlerSiteTest);
