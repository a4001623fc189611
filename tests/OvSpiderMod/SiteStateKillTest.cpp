// What a site's state says after its run ended early. A process killed (SIGKILL) while it gathered
// one site and had two queued left them at 正在采集 and 排队 for good: the next start showed sites
// running that nothing ran. A stop left them at 正在采集 as well, and sites the user started all read
// 正在采集 while they waited in the queue.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "OvSpiderMod/engine/crawl/SiteRunJournal.h"
#include "common/AppLogCapture.h"
#include "common/ChildTest.h"

namespace {

const char kChildFolder[] = "ORVO_SITE_STATE_FOLDER";
const char kChildDatabase[] = "ORVO_SITE_STATE_DATABASE";
const char kChildSites[] = "ORVO_SITE_STATE_SITES";
constexpr int kArticles = 6;

// SPIDERSTATUS values as the site list names them.
constexpr int kNever = 0, kGathering = 1, kQueued = 2, kDone = 3, kCutShort = 5;

std::filesystem::path HeldMark(const std::filesystem::path& folder) {
    return folder / "record-held";
}

class SiteStateWorld : public SpiderRecordWorld {
protected:
    void ServeLists() {
        pages.Pages("list", [](const std::string&) {
            std::string html = "<html><body>";
            for (int a = 1; a <= kArticles; ++a)
                html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
            return html + "</body></html>";
        });
        ServeArticlePages("Stated article");
    }
    // An article site starting at "/list/<n>" (each its own address); its id.
    int ListSite(const wchar_t* code, int n, const std::string& list = "/list/") {
        SiteRulePtr rule =
            MakeSite(code, pages.WUrl(list + std::to_string(n)), 50, {{L"UnmatchURLFilterAction", L"1"}});
        if (!rule)
            return 0;
        AddURLFilter(rule.get(), L"0", L"article", L"2");
        AddField(rule.get(), L"TITLE", L"<h1 class=\"title\">", L"</h1>");
        AddField(rule.get(), L"BODY", L"<div class=\"body\">", L"</div>");
        return Save(std::move(rule));
    }
    // The site's SPIDERSTATUS, -1 for none.
    int Status(int site) {
        return COXStringHelper::ParseINT(Scalar(CString(
            FormatText(L"SELECT COALESCE(SPIDERSTATUS,-1) FROM SYSSPIDERSITE WHERE SITEID=%d", site))));
    }
    void SetStatus(int site, const wchar_t* status) {
        Exec(CString(FormatText(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=%s WHERE SITEID=%d", status, site)));
    }
};

class SiteStateKillTest : public SiteStateWorld {};

TEST_P(SiteStateKillTest, TheNextStartShowsTheKilledRunCutShortAndTouchesNoOtherSite) {
    ServeLists();
    const int running = ListSite(L"kill1", 1);
    const int queued1 = ListSite(L"kill2", 2);
    const int queued2 = ListSite(L"kill3", 3);
    // Sites the killed process did not hold: one another client of the database gathers, one done,
    // one a road made without a state.
    const int elsewhere = ListSite(L"other1", 4);
    const int done = ListSite(L"other2", 5);
    const int stateless = ListSite(L"other3", 6);
    ASSERT_GT(running * queued1 * queued2 * elsewhere * done * stateless, 0);
    SetStatus(elsewhere, L"1");
    SetStatus(done, L"3");
    SetStatus(stateless, L"NULL");

    const std::filesystem::path folder = m_folder.path();
    const pid_t child = orvo_test::StartChildTest(
        "*SiteStateKillChild.DISABLED_*", {std::string(kChildFolder) + "=" + folder.string(),
                                           std::string(kChildDatabase) + "=" + Utf8(info.DBFilePath),
                                           std::string(kChildSites) + "=" + std::to_string(running) + "," +
                                               std::to_string(queued1) + "," + std::to_string(queued2)});
    ASSERT_GT(child, 0);
    const bool held = orvo_test::KillChildTestWhenFileAppears(child, HeldMark(folder));
    ASSERT_TRUE(held) << "the child never stored a record";

    // What the kill left: the site gathering and the sites queued, as the killed process set them.
    EXPECT_EQ(Status(running), kGathering);
    EXPECT_EQ(Status(queued1), kQueued);
    EXPECT_EQ(Status(queued2), kQueued);

    // The next start, before any run.
    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    struct Row {
        const char* name;
        int site;
        int status;
    };
    for (const Row& row : {Row{"the site the kill cut short", running, kCutShort},
                           Row{"a site queued at the kill", queued1, kCutShort},
                           Row{"another site queued at the kill", queued2, kCutShort},
                           Row{"a site another client gathers", elsewhere, kGathering},
                           Row{"a site gathered before", done, kDone},
                           Row{"a site saved without a state", stateless, kNever}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Status(row.site), row.status);
    }
    EXPECT_FALSE(std::filesystem::exists(Utf8(SiteRunJournal::Path())));
    // A second start changes nothing: the other client's site is still its own.
    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    EXPECT_EQ(Status(elsewhere), kGathering);

    // A cut-short site runs at the next start whatever its update cycle, and ends done.
    HookRecorder::Get().dueAnswer = 0;
    ASSERT_TRUE(RunSites({UINT(queued1)}, 1));
    EXPECT_EQ(Status(queued1), kDone);
    EXPECT_EQ(NewsCount(), kArticles) << "titles are one record each across the sites";
}

ORVO_SPIDER_APP_SUITE(SiteStateKillTest);

// The child of the case above: gathers three sites and holds its first record until killed.
class SiteStateKillChild : public SiteStateWorld {
protected:
    static int HoldTheRecord(int, SNASHHTMLITEM*, COXObject*, int, uintptr_t) {
        if (s_records.fetch_add(1) == 0)
            return 1;
        std::ofstream(HeldMark(s_folder)) << "held";
        std::this_thread::sleep_for(std::chrono::seconds(120));
        return 0;
    }
    static inline std::atomic<int> s_records{0};
    static inline std::filesystem::path s_folder;
};

TEST_P(SiteStateKillChild, DISABLED_GathersUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    const char* database = std::getenv(kChildDatabase);
    const char* sites = std::getenv(kChildSites);
    ASSERT_TRUE(folder && database && sites) << "started only by SiteStateKillTest";
    ScopedAppDir shared(folder);
    info.DBFilePath = CString::FromUtf8(database);
    service.SetAppDBConnInfo(0, &info);
    app.SetAppUserParam(L"DBFilePath", info.DBFilePath);
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    s_folder = folder;
    server->SetRecordCallback(&HoldTheRecord);
    CUIntArray ids;
    COXStringHelper::Split(CString::FromUtf8(sites), L",", ids);
    spider->StartSpiderWebSites(ids);
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

ORVO_SPIDER_APP_SUITE(SiteStateKillChild);

// Two programs on one application database gathering one site at once: the first to end wrote
// 完成 while the other still gathered it, and the next start of a killed one marked as cut short
// a site the other gathered then. While a program gathers a site it now holds a row of it in
// SYSSPIDERSITERUN, and the site's state is written only while no other program holds one.
class SiteStateSharedTest : public SiteStateWorld {
protected:
    void SetUp() override {
        SiteStateWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(
            L"CREATE TABLE SYSSPIDERSITERUN (RUNKEY VARCHAR(50) PRIMARY KEY, SITEID INT, RUNNERCODE "
            L"VARCHAR(40), STARTTIME VARCHAR(30))");
    }
    // The world's clock moved by the minutes given, as a program writes it into its row (UTC).
    static CString RunTime(int minutes = 0) {
        const std::time_t when =
            std::chrono::system_clock::to_time_t(Clock::CurrentTime() + std::chrono::minutes(minutes));
        std::tm utc{};
        gmtime_r(&when, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return CString::FromUtf8(text);
    }
    // A row of the site as the program with the code writes it: told now (the world's clock), or at
    // the time given (a program gone).
    void HoldRun(int site, const CString& runner, const wchar_t* told = nullptr) {
        const CString time = told ? CString(told) : RunTime();
        Exec(
            CString(FormatText(L"INSERT INTO SYSSPIDERSITERUN (RUNKEY,SITEID,RUNNERCODE,STARTTIME) "
                               L"VALUES ('%d:%s',%d,'%s','%s')",
                               site, runner, site, runner, time)));
    }
    CString Told(int site, const CString& runner) {
        return Scalar(CString(FormatText(
            L"SELECT COALESCE(MAX(STARTTIME),'') FROM SYSSPIDERSITERUN WHERE RUNKEY='%d:%s'", site, runner)));
    }
    void EndRun(int site, const CString& runner) {
        Exec(CString(FormatText(L"DELETE FROM SYSSPIDERSITERUN WHERE RUNKEY='%d:%s'", site, runner)));
    }
    // The codes of the programs holding a row of the site, in order, joined by ",".
    CString Runners(int site) {
        return Scalar(
            CString(FormatText(L"SELECT COALESCE(GROUP_CONCAT(RUNNERCODE, ','), '') FROM (SELECT "
                               L"RUNNERCODE FROM SYSSPIDERSITERUN WHERE SITEID=%d ORDER BY 1)",
                               site)));
    }
    const CString other = L"0123456789ABCDEF0123456789ABCDEF";
};

TEST_P(SiteStateSharedTest, ASiteStaysGatheringUntilTheLastProgramGatheringItEnds) {
    ServeLists();
    const int shared = ListSite(L"shared1", 1);
    const int alone = ListSite(L"alone1", 2);
    ASSERT_GT(shared * alone, 0);
    HoldRun(shared, other);
    SetStatus(shared, L"1");

    ASSERT_TRUE(RunSites({UINT(shared), UINT(alone)}, 1));
    struct Row {
        const char* name;
        int site;
        int status;
    };
    for (const Row& row : {Row{"a site another program still gathers", shared, kGathering},
                           Row{"a site this program alone gathered", alone, kDone}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Status(row.site), row.status);
    }
    EXPECT_EQ(Runners(shared), other) << "this program's row ends with its run";
    EXPECT_EQ(Runners(alone), L"");
    EXPECT_EQ(NewsCount(), kArticles);

    // The other program ended it: this program's next run of it ends it done.
    EndRun(shared, other);
    ASSERT_TRUE(RunSites({UINT(shared)}, 2));
    EXPECT_EQ(Status(shared), kDone);
    EXPECT_EQ(Runners(shared), L"");
}

TEST_P(SiteStateSharedTest, TheNextStartAfterAKillLeavesASiteAnotherProgramGathers) {
    ServeLists();
    const int shared = ListSite(L"shared2", 1);
    const int left = ListSite(L"left2", 2);
    ASSERT_GT(shared * left, 0);
    // What a kill left: both sites gathering with this program's rows, one gathered by another
    // program now as well.
    const CString self = SiteRunJournal::RunnerCode();
    for (int site : {shared, left}) {
        HoldRun(site, self);
        SetStatus(site, L"1");
    }
    HoldRun(shared, other);
    ASSERT_TRUE(SiteRunJournal::Save({shared, left}));

    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    EXPECT_EQ(Status(shared), kGathering);
    EXPECT_EQ(Status(left), kCutShort);
    EXPECT_EQ(Runners(shared), other);
    EXPECT_EQ(Runners(left), L"");
}

// A program killed while it gathered a site (or whose machine went down) left its row, and the site
// read 正在采集 for every program until that one started again. A row not told for ten minutes is
// a program gone: the start of another program, and each of its runs, end it and show its site cut
// short, while a program that tells its rows keeps its site.
TEST_P(SiteStateSharedTest, ARowOfAProgramGoneHoldsItsSiteNoLonger) {
    ServeLists();
    const int lost = ListSite(L"gone1", 1);
    const int live = ListSite(L"gone2", 2);
    const int both = ListSite(L"gone3", 3);
    const int ran = ListSite(L"gone4", 4);
    const int queued = ListSite(L"gone5", 5);
    const int lately = ListSite(L"gone6", 6);
    const int recent = ListSite(L"gone7", 7);
    const int journaled = ListSite(L"gone8", 8);
    ASSERT_GT(lost * live * both * ran * queued * lately * recent * journaled, 0);
    const CString gone = L"FEDCBA9876543210FEDCBA9876543210";
    // A row of an older program holds its local time.
    const wchar_t* longAgo = L"2012-03-02 13:00:00";
    HoldRun(lost, gone, longAgo);
    HoldRun(live, other);
    HoldRun(both, gone, longAgo);
    HoldRun(both, other);
    // Waiting in the queue of a live program while a program gone left its row.
    HoldRun(queued, gone, longAgo);
    // Rows in UTC: told eleven minutes ago (gone), and a minute ago (live).
    HoldRun(lately, gone, RunTime(-11));
    HoldRun(recent, other, RunTime(-1));
    for (int site : {lost, live, both, lately, recent})
        SetStatus(site, L"1");
    SetStatus(queued, L"2");
    // Queued by this program when it was killed, past a row a program gone left before (it stayed
    // 排队 with nothing holding it).
    HoldRun(journaled, gone, longAgo);
    SetStatus(journaled, L"2");
    ASSERT_TRUE(SiteRunJournal::Save({journaled}));

    struct Row {
        const char* name;
        int site;
        int status;
        CString runners;
    };
    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    for (const Row& row : {Row{"a site only a program gone held", lost, kCutShort, L""},
                           Row{"a site another program gathers", live, kGathering, other},
                           Row{"a site a program gone and a live one held", both, kGathering, other},
                           Row{"a site queued elsewhere", queued, kQueued, L""},
                           Row{"a site told eleven minutes ago", lately, kCutShort, L""},
                           Row{"a site told a minute ago", recent, kGathering, other},
                           Row{"a site this program left queued", journaled, kCutShort, L""}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Status(row.site), row.status);
        EXPECT_EQ(Runners(row.site), row.runners);
    }

    // Left again while this program runs: its next run ends the row, and a site it gathers itself
    // ends done past a row of a program gone.
    HoldRun(lost, gone, longAgo);
    SetStatus(lost, L"1");
    HoldRun(ran, gone, longAgo);
    ASSERT_TRUE(RunSites({UINT(ran)}, 1));
    for (const Row& row : {Row{"a site only a program gone held", lost, kCutShort, L""},
                           Row{"the site run past a program gone", ran, kDone, L""},
                           Row{"a site another program gathers", live, kGathering, other}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Status(row.site), row.status);
        EXPECT_EQ(Runners(row.site), row.runners);
    }
    EXPECT_EQ(NewsCount(), kArticles);
}

// The row of a program gone was ended before its site's state was mended: a state that could not be
// written (or a kill between the two) left the site 正在采集 with no row for good. The state goes
// first, and a row ends only after it.
TEST_P(SiteStateSharedTest, ARowOfAProgramGoneStaysUntilItsSiteIsMended) {
    ServeLists();
    const int site = ListSite(L"mend1", 1);
    ASSERT_GT(site, 0);
    const CString gone = L"FEDCBA9876543210FEDCBA9876543210";
    HoldRun(site, gone, RunTime(-11));
    SetStatus(site, L"1");
    Exec(
        L"CREATE TRIGGER KEEPSTATE BEFORE UPDATE OF SPIDERSTATUS ON SYSSPIDERSITE WHEN NEW.SPIDERSTATUS=5 "
        L"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    {
        AppLogCapture log;
        EXPECT_EQ(spider->RepairLeftSiteStates(), 0);
    }
    EXPECT_EQ(Status(site), kGathering);
    EXPECT_EQ(Runners(site), gone) << "the row stays for the next start";

    Exec(L"DROP TRIGGER KEEPSTATE");
    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    EXPECT_EQ(Status(site), kCutShort);
    EXPECT_EQ(Runners(site), L"");
}

// A run on a full disk: the journal could not be written when the site was queued, nor the state
// when the run ended, and the next start left the site 正在采集 for good. This program's rows of
// the sites it gathered say what it left as well.
TEST_P(SiteStateSharedTest, TheNextStartFindsTheSitesOfThisProgramsRowsWithoutAJournal) {
    ServeLists();
    const int left = ListSite(L"full1", 1);
    const int shared = ListSite(L"full2", 2);
    const int others = ListSite(L"full3", 3);
    const int done = ListSite(L"full4", 4);
    ASSERT_GT(left * shared * others * done, 0);
    const CString self = SiteRunJournal::RunnerCode();
    for (int site : {left, shared}) {
        HoldRun(site, self);
        SetStatus(site, L"1");
    }
    HoldRun(shared, other);
    HoldRun(others, other);
    SetStatus(others, L"1");
    // A row whose site's end was written: its state stays.
    HoldRun(done, self);
    SetStatus(done, L"3");
    ASSERT_TRUE(SiteRunJournal::Save({}));
    ASSERT_FALSE(std::filesystem::exists(Utf8(SiteRunJournal::Path())));

    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    struct Row {
        const char* name;
        int site;
        int status;
        const wchar_t* runners;
    };
    for (const Row& row : {Row{"a site only this program gathered", left, kCutShort, L""},
                           Row{"a site another program gathers too", shared, kGathering, other},
                           Row{"a site only another program gathers", others, kGathering, other},
                           Row{"a site whose end was written", done, kDone, L""}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Status(row.site), row.status);
        EXPECT_EQ(Runners(row.site), CString(row.runners));
    }
}

// A run whose own row could not be deleted at its end (a full disk): the end state waited for that
// row to go and the site read 正在采集 until the next start. Only other programs' rows hold it now.
TEST_P(SiteStateSharedTest, ARunWhoseRowCannotBeEndedStillEndsTheSite) {
    ServeLists();
    const int alone = ListSite(L"kept1", 1);
    const int shared = ListSite(L"kept2", 2);
    ASSERT_GT(alone * shared, 0);
    HoldRun(shared, other);
    Exec(
        L"CREATE TRIGGER KEEPRUN BEFORE DELETE ON SYSSPIDERSITERUN BEGIN SELECT RAISE(ABORT, 'the disk is "
        L"full'); END");
    const CString self = SiteRunJournal::RunnerCode();
    {
        AppLogCapture log;
        ASSERT_TRUE(RunSites({UINT(alone), UINT(shared)}, 1));
        const std::vector<CString> lines = log.WideLines();
        for (int site : {alone, shared}) {
            const CString told = CString(FormatText(L"the run of site %d was not ended: ", site));
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const CString& line) {
                                        return line.Find(told) >= 0 && line.Find(L"the disk is full") >= 0;
                                    }))
                << "site " << site;
        }
    }
    struct Row {
        const char* name;
        int site;
        int status;
        CString runners;
    };
    for (const Row& row :
         {Row{"a site this program alone gathered", alone, kDone, self},
          Row{"a site another program still gathers", shared, kGathering, other + L"," + self}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Status(row.site), row.status);
        EXPECT_EQ(Runners(row.site), row.runners);
    }
    EXPECT_EQ(NewsCount(), kArticles);

    // The end state was not written either: the next start mends it while the row still cannot go.
    SetStatus(alone, L"1");
    EXPECT_EQ(spider->RepairLeftSiteStates(), 1);
    EXPECT_EQ(Status(alone), kCutShort);
    EXPECT_EQ(Status(shared), kGathering);

    // The disk has room again: the next run ends the rows, and nothing is stored twice.
    Exec(L"DROP TRIGGER KEEPRUN");
    EndRun(shared, other);
    ASSERT_TRUE(RunSites({UINT(alone), UINT(shared)}, 2));
    for (int site : {alone, shared}) {
        EXPECT_EQ(Status(site), kDone);
        EXPECT_EQ(Runners(site), L"");
    }
    EXPECT_EQ(NewsCount(), kArticles);
}

// A journal write that failed (a full disk) left its ".new" file beside the journal at every run.
TEST_P(SiteStateSharedTest, AJournalThatCannotBeWrittenKeepsTheOneBeforeAndLeavesNoPartFile) {
    const std::filesystem::path journal = Utf8(SiteRunJournal::Path());
    const std::filesystem::path part = journal.string() + ".new";
    struct Case {
        const char* name;
        std::function<void()> block;  // makes the next write fail
        std::function<void()> unblock;
    };
    const Case cases[] = {
        {"every write finds the disk full", [&] { std::filesystem::create_symlink("/dev/full", part); },
         [] {}},
        {"the journal cannot be replaced",
         [&] {
             std::filesystem::remove(journal);
             std::filesystem::create_directories(journal / "held");
         },
         [&] { std::filesystem::remove_all(journal); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SiteRunJournal::Save({7, 8}));
        c.block();
        EXPECT_FALSE(SiteRunJournal::Save({7, 8, 9}));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
        if (std::filesystem::is_regular_file(journal)) {
            EXPECT_EQ(SiteRunJournal::Load(), (std::vector<int>{7, 8}));
        }
        c.unblock();
        std::filesystem::remove(part);
    }
    ASSERT_TRUE(SiteRunJournal::Save({}));
}

ORVO_SPIDER_APP_SUITE(SiteStateSharedTest);

// A run of one site that goes on longer than a row may stay untold: it tells its row while it holds
// the site, whether pages come in or not (a delay, a slow server, a machine that slept), so no other
// program takes it for one gone; one that did gets the row and the state back.
class SiteRunBeatTest : public SiteStateSharedTest {
protected:
    // A slow server: "/slow/<n>" answers with the list once the test lets it go.
    void ServeSlowList() {
        pages.Pages("slow", [](const std::string&) {
            {
                std::unique_lock<std::mutex> lock(s_mutex);
                s_asked = true;
                s_changed.notify_all();
                s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_released; });
            }
            std::string html = "<html><body>";
            for (int a = 1; a <= kArticles; ++a)
                html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
            return html + "</body></html>";
        });
    }
    bool WaitAsked() {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_asked; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_released = true;
        }
        s_changed.notify_all();
    }
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_asked = false;
            s_released = false;
        }
        SiteStateSharedTest::SetUp();
    }
    void TearDown() override {
        Release();
        SiteStateSharedTest::TearDown();
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_asked = false;
    static inline bool s_released = false;
    // Waits until the row of the site tells the time given (and the site has the state given);
    // what the row tells then.
    CString WaitTold(int site, const CString& runner, const CString& time, int status = -2) {
        CString told;
        for (int i = 0; i < 600; ++i) {
            told = Told(site, runner);
            if (told == time && (status == -2 || Status(site) == status))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return told;
    }
};

TEST_P(SiteRunBeatTest, ARunTellsItsRowWhileItHoldsTheSite) {
    ServeLists();
    ServeSlowList();
    const int site = ListSite(L"beat1", 1, "/slow/");
    const int ended = ListSite(L"beat2", 2);
    ASSERT_GT(site * ended, 0);
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"1");
    const CString self = SiteRunJournal::RunnerCode();
    HookRecorder::Get().dueAnswer = 0;
    SetStatus(site, L"1");
    // Another program gathers it at the start, and then is gone.
    HoldRun(site, other);
    ASSERT_EQ(Start({UINT(site)}), 1);
    ASSERT_TRUE(WaitAsked());
    EXPECT_EQ(Told(site, self), RunTime()) << "the run holds a row of its site";
    // A row of this program of a site it ended, left by a delete that failed.
    const CString endedLong = RunTime(-30);
    HoldRun(ended, self, endedLong);

    // Eleven minutes pass and no page comes in: the row is told all the same.
    clock.Advance(std::chrono::minutes(11));
    EXPECT_EQ(WaitTold(site, self, RunTime()), RunTime()) << "told while no page came in";

    // Another program took this one for gone: ended its row and showed the site cut short.
    EndRun(site, self);
    SetStatus(site, L"5");
    clock.Advance(std::chrono::minutes(2));
    EXPECT_EQ(WaitTold(site, self, RunTime(), kGathering), RunTime()) << "the row comes back";
    EXPECT_EQ(Status(site), kGathering);
    EXPECT_EQ(Told(ended, self), endedLong) << "only the sites the program holds are told";

    Release();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    // The other program's row was not told for thirteen minutes: the site ends done.
    EXPECT_EQ(Status(site), kDone);
    EXPECT_EQ(Runners(site), other);
}

ORVO_SPIDER_APP_SUITE(SiteRunBeatTest);

// A stop, and sites the user starts: what the site list shows while they wait and after the stop.
class SiteStateStopTest : public SiteStateWorld {
protected:
    // Holds the first record until released.
    static int HoldFirst(int, SNASHHTMLITEM*, COXObject*, int, uintptr_t) {
        std::unique_lock<std::mutex> lock(s_mutex);
        if (s_holding++ == 0) {
            s_changed.notify_all();
            s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_released; });
        }
        return 1;
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline int s_holding = 0;
    static inline bool s_released = false;
};

TEST_P(SiteStateStopTest, StartedSitesWaitAsQueuedAndAStopLeavesThemCutShort) {
    ServeLists();
    const int first = ListSite(L"stop1", 1);
    const int second = ListSite(L"stop2", 2);
    ASSERT_GT(first * second, 0);
    EXPECT_EQ(Status(first), kNever) << "a new site had no state: the site list showed it blank";
    // As the program's 采集 marks the sites the user chose, so they run whatever their cycle.
    SetStatus(first, L"1");
    SetStatus(second, L"1");
    HookRecorder::Get().dueAnswer = 0;
    server->SetRecordCallback(&HoldFirst);
    ASSERT_EQ(Start({UINT(first), UINT(second)}), 1);
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        ASSERT_TRUE(s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_holding > 0; }));
    }
    EXPECT_EQ(Status(first), kGathering);
    EXPECT_EQ(Status(second), kQueued) << "a site waiting in the queue read 正在采集";

    std::thread stopper([this] { spider->StopWebSiteSpider(TRUE); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (spider->GetSpiderRunStatus() != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_released = true;
    }
    s_changed.notify_all();
    stopper.join();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    server->SetRecordCallback(nullptr);
    EXPECT_EQ(Status(first), kCutShort);
    EXPECT_EQ(Status(second), kCutShort);
    EXPECT_FALSE(std::filesystem::exists(Utf8(SiteRunJournal::Path())));

    // The stopped sites run again whatever their cycle (the hook still says not due).
    ASSERT_TRUE(RunSites({UINT(first), UINT(second)}, 2));
    EXPECT_EQ(Status(first), kDone);
    EXPECT_EQ(Status(second), kDone);
}

// The timer queued a site behind one being gathered; the user starts it as well (采集 marks it): it
// still waits as 排队, not 正在采集, and then runs whatever its cycle, once.
TEST_P(SiteStateStopTest, ASiteStartedAgainWhileItWaitsStaysQueuedAndRunsOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, released = false;
    // The first site's start page is held until released, with no write of the run open.
    pages.Pages("list", [&](const std::string& path) {
        if (path == "/list/1") {
            std::unique_lock<std::mutex> lock(mutex);
            asked = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
        }
        return std::string("<html><body><a href='/article/1'>Article 1</a></body></html>");
    });
    ServeArticlePages("Stated article");
    const int first = ListSite(L"again1", 1);
    const int second = ListSite(L"again2", 2);
    ASSERT_GT(first * second, 0);
    SetStatus(first, L"1");
    HookRecorder::Get().dueAnswer = 0;
    ASSERT_EQ(Start({UINT(first), UINT(second)}), 1);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return asked; }));
    }
    EXPECT_EQ(Status(second), kQueued);
    SetStatus(second, L"1");
    ASSERT_EQ(Start({UINT(second)}), 1);
    EXPECT_EQ(Status(first), kGathering);
    EXPECT_EQ(Status(second), kQueued) << "a site waiting in the queue read 正在采集";
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(HookRecorder::Get().WaitRuns(1));
    spider->WaitForSpiderThreads();
    EXPECT_EQ(Status(first), kDone);
    EXPECT_EQ(Status(second), kDone);
    EXPECT_EQ(pages.Count("/list/2"), 1);
}

ORVO_SPIDER_APP_SUITE(SiteStateStopTest);

}  // namespace
