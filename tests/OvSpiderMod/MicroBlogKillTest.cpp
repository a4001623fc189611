// A process killed (SIGKILL) while a micro-blog entry is being stored: the entry's content key was
// written to the site's URL log before its record, so the next run took the lost entry as known and
// never stored it. The next start now stores every entry once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ChildTest.h"

namespace {

// Names of the environment variables that carry the folder, the database path and the site number
// to the child process. The parent passes them as NAME=value and the child reads them with getenv,
// so both sides must use these constants.
const char kChildFolder[] = "ORVO_BLOG_KILL_FOLDER";
const char kChildDatabase[] = "ORVO_BLOG_KILL_DATABASE";
const char kChildSite[] = "ORVO_BLOG_KILL_SITE";

// The child creates this file once it holds an entry, and the parent waits for it before killing.
std::filesystem::path HeldMark(const std::filesystem::path& folder) {
    return folder / "entry-held";
}

class MicroBlogKillTest : public SpiderRecordWorld {
protected:
    void ServeBlog() {
        pages.Pages("blog", [](const std::string&) {
            std::string html = "<html><body>";
            for (const char* text : {"First entry", "Second entry", "Third entry"})
                html += std::string("<p>") + text + "</p><hr>";
            return html + "</body></html>";
        });
    }
    // Returns 0 when no rule could be made, which the caller's ASSERT_GT turns into a failure.
    int SaveBlogSite() {
        SiteRulePtr rule = MakeSite(L"blogkill", pages.WUrl("/blog"), 50,
                                    {{L"SiteType", L"3"}, {L"RecordSeprater", L"<hr>"}});
        if (!rule)
            return 0;
        AddField(rule.get(), L"TITLE", L"<p>", L"</p>");
        return Save(std::move(rule));
    }
};

TEST_P(MicroBlogKillTest, AnEntryLostByAKillIsStoredAtTheNextRun) {
    ServeBlog();
    const int site = SaveBlogSite();
    ASSERT_GT(site, 0);

    const std::filesystem::path folder = m_folder.path();
    const pid_t child = orvo_test::StartChildTest("*MicroBlogKillChild.DISABLED_*",
                                                  {std::string(kChildFolder) + "=" + folder.string(),
                                                   std::string(kChildDatabase) + "=" + Utf8(info.DBFilePath),
                                                   std::string(kChildSite) + "=" + std::to_string(site)});
    ASSERT_GT(child, 0);
    const bool held = orvo_test::KillChildTestWhenFileAppears(child, HeldMark(folder));
    ASSERT_TRUE(held) << "the child never stored an entry";
    // The kill fell inside the record callback, so not even the first entry has reached the sheet.
    EXPECT_EQ(NewsCount(), 0);

    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    EXPECT_EQ(NewsCount(), 3);
    // The count of 3 alone would also pass with one entry stored twice and another lost.
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT TITLE) FROM NEWS"), L"3");
    // A further run over the same page must add nothing.
    ASSERT_TRUE(RunSites({UINT(site)}, 2));
    EXPECT_EQ(NewsCount(), 3);
}

ORVO_SPIDER_APP_SUITE(MicroBlogKillTest);

// The child of the case above: the first entry's store waits until the process is killed.
class MicroBlogKillChild : public SpiderRecordWorld {
protected:
    // The temporary stream is closed at the end of its statement, so the mark is on disk before
    // the sleep begins. The return is reached only if no kill comes within 120 seconds.
    static int HoldTheEntry(int, SNASHHTMLITEM*, COXObject*, int, uintptr_t) {
        std::ofstream(HeldMark(s_folder)) << "held";
        std::this_thread::sleep_for(std::chrono::seconds(120));
        return 0;
    }
    // Static because the callback is a plain function without an object; it must be set before the
    // run starts.
    static inline std::filesystem::path s_folder;
};

// The DISABLED_ prefix keeps GoogleTest from running this in an ordinary pass, where the variables
// are not set.
TEST_P(MicroBlogKillChild, DISABLED_GathersUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    const char* database = std::getenv(kChildDatabase);
    const char* site = std::getenv(kChildSite);
    ASSERT_TRUE(folder && database && site) << "started only by MicroBlogKillTest";
    ScopedAppDir shared(folder);
    // The child works on the parent's database, so the parent's next run meets what the killed one
    // left.
    info.DBFilePath = CString::FromUtf8(database);
    service.SetAppDBConnInfo(0, &info);
    app.SetAppUserParam(L"DBFilePath", info.DBFilePath);
    s_folder = folder;
    server->SetRecordCallback(&HoldTheEntry);
    RunSites({UINT(std::atoi(site))}, 1);
}

ORVO_SPIDER_APP_SUITE(MicroBlogKillChild);

}  // namespace
