// The spider module's run actions and its exit against the module's real crawler.

#include <filesystem>

#include "OvSpiderMod/CrawlerWorld.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/engine/script/SpiderScriptClient.h"
#include "common/FakeGuiHost.h"
#include "common/TestModules.h"

namespace {

// The inputs are pasted in as raw markup, so a value that itself holds tags must come already
// escaped, as the preset value test does with &lt;RECCODE&gt;.
CString Context(const CString& inputs) {
    return L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><INPUTPARAMS>" + inputs +
           L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
}

class SpiderModRunTest : public CrawlerWorld {
protected:
    void SetUp() override {
        CrawlerWorld::SetUp();
        // A skip or a fatal failure only returns from the base SetUp, so without this check the
        // code below would go on with a half-built world.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&host);
    }
    void TearDown() override {
        // The host is a member of this class and is destroyed before the base class's members, so
        // the application must let go of it first.
        app.SetGuiHost(nullptr);
        CrawlerWorld::TearDown();
    }
    // Starts the sites through the module's action; its answer.
    CString StartSites(const CString& ids) {
        return GetSpiderModExp()->ActInvoke(L"CallStartSpiderWebSite",
                                            Context(L"<PAM_SPIDERSITEIDS>" + ids + L"</PAM_SPIDERSITEIDS>"));
    }

    FakeGuiHost host;
};

// A stop answered Cancel while a second site waits leaves the run going: both sites are gathered.
// Yes then stops the whole run.
TEST_P(SpiderModRunTest, StopAnsweredCancelLeavesTheRunGoing) {
    int stalled = AddSite(L"r1", "/stall", {{L"DisableURLLog", L"1"}});
    int second = AddSite(L"r2", "/start", {{L"DisableURLLog", L"1"}});
    ASSERT_EQ(StartSites(CString(FormatText(L"%d,%d", stalled, second))), L"");
    // Waiting for this request fixes the moment of the stop: the first site is being crawled and
    // the second has not begun.
    ASSERT_TRUE(WaitRequest("/stall"));
    // The answer has to be set beforehand, because the question is put while ActInvoke runs; the
    // box is already recorded when the call returns.
    host.questionAnswer = IDCANCEL;
    EXPECT_EQ(GetSpiderModExp()->ActInvoke(L"CallStopWebSiteSpider", Context(L"")), L"");
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(spider->GetSpiderRunStatus(), COvWebSiteSpider::kRunRunning);
    Release();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    EXPECT_EQ(Count("/start"), 1);
    auto events = HookRecorder::Get().Events();
    ASSERT_EQ(events.size(), 2u);
    // The second event carries the second site's id, so the sites finished in the order in which
    // they were listed.
    EXPECT_EQ(events[1].siteId, second);
}

TEST_P(SpiderModRunTest, StopAnsweredYesEndsTheRun) {
    int stalled = AddSite(L"y1", "/stall", {{L"DisableURLLog", L"1"}});
    int second = AddSite(L"y2", "/start", {{L"DisableURLLog", L"1"}});
    ASSERT_EQ(StartSites(CString(FormatText(L"%d,%d", stalled, second))), L"");
    ASSERT_TRUE(WaitRequest("/stall"));
    host.questionAnswer = IDYES;
    EXPECT_EQ(GetSpiderModExp()->ActInvoke(L"CallStopWebSiteSpider", Context(L"")), L"");
    // Release is not called here, so the Yes alone has to end the run while the first site's
    // request is still stalled.
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    EXPECT_EQ(Count("/start"), 0);
}

// Preset values set while a site runs reach the records the run stores.
TEST_P(SpiderModRunTest, PresetValuesReachTheRecordsOfTheRun) {
    int stalled = AddSite(L"v1", "/stall", {{L"DisableURLLog", L"1"}});
    ASSERT_EQ(StartSites(COXStringHelper::toString(stalled)), L"");
    ASSERT_TRUE(WaitRequest("/stall"));
    EXPECT_EQ(
        GetSpiderModExp()->ActInvoke(L"CallSetSpiderRecordPresetValue",
                                     Context(L"<PAM_PRESETVALUES>&lt;RECCODE&gt;preset-7&lt;/RECCODE&gt;"
                                             L"</PAM_PRESETVALUES>")),
        L"");
    COXObject record;
    record.SetAt(L"TITLE", L"Rivers rise");
    record.SetAt(L"BODY", L"text");
    record.SetAt(L"URLHASH", L"h-1");
    // The record is stored directly while the site is held at its request. It has no RECCODE of
    // its own, so the value read back below can only come from the preset.
    EXPECT_GT(spider->DoAddNewSheetRecord(WUrl("/article/1"), L"Rivers rise", 2, &record), 0);
    EXPECT_EQ(Scalar(L"SELECT RECCODE FROM NEWS WHERE TITLE='Rivers rise'"), L"preset-7");
    Release();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
}

// The exit returns only once the crawler has wound down, with "apptmp" emptied and kept.
TEST_P(SpiderModRunTest, ExitReturnsAfterTheCrawlerHasStopped) {
    int stalled = AddSite(L"e1", "/stall", {{L"DisableURLLog", L"1"}});
    ASSERT_EQ(StartSites(COXStringHelper::toString(stalled)), L"");
    ASSERT_TRUE(WaitRequest("/stall"));
    std::filesystem::path temp = m_folder.path() / "apptmp";
    // A file is laid down first; without it the check for an empty folder could pass even if the
    // exit removed nothing.
    PutBytesMakingFolders(FromFsPath(temp / "part.bin"), "x");
    auto exiting = LoadedModuleExport<int (*)()>("OvSpiderMod.so", "ApplicationExiting");
    ASSERT_NE(exiting, nullptr);
    EXPECT_EQ(exiting(), 1);
    StartSpiderScriptClient();  // for the tests after this one
    // There is no WaitRuns before these checks, so the waiting must have been done inside the exit
    // call itself.
    EXPECT_NE(spider->GetSpiderRunStatus(), COvWebSiteSpider::kRunRunning);
    EXPECT_EQ(spider->GetPendingWorkCount(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

ORVO_SPIDER_APP_SUITE(SpiderModRunTest);

}  // namespace
