// Two processes gathering one site into one application folder: each record is stored once, no
// refused record uses up an id, and every page ends done in the shared URL log.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ChildTest.h"

extern char** environ;

namespace {

// These three names are the channel between parent and child: the parent writes NAME=value strings
// from them and the child looks up the same constants, so changing one here keeps both sides in
// step.
const char kChildFolder[] = "ORVO_TWO_GATHER_FOLDER";
const char kChildDatabase[] = "ORVO_TWO_GATHER_DATABASE";
const char kChildSite[] = "ORVO_TWO_GATHER_SITE";
// Keep this a multiple of ten. List pages carry ten articles and the number of lists is kArticles
// / 10, so 40 articles give lists 1 to 4.
constexpr int kArticles = 40;

// The wildcards let the pattern match the prefix and parameter suffix that GoogleTest puts around
// the name of a parameterised case.
pid_t StartChild(const std::vector<std::string>& variables) {
    return orvo_test::StartChildTest("*RecordTwoProcessChild.DISABLED_*", variables);
}

class RecordTwoProcessTest : public SpiderRecordWorld {};

TEST_P(RecordTwoProcessTest, TwoProcessesStoreEachRecordOnceAndLeaveEveryPageDone) {
    pages.Pages("list", [](const std::string& path) {
        // The offset 6 skips "/list/", so "/list/3" gives 3 and the page links articles 21 to 30.
        const int list = std::atoi(path.c_str() + 6);
        std::string html = "<html><body>";
        for (int a = 10 * (list - 1) + 1; a <= 10 * list; ++a)
            html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
        // Lists 1 to 3 link to the next one; list 4 does not, which ends the crawl.
        if (list < kArticles / 10)
            html += "<a href='/list/" + std::to_string(list + 1) + "'>Next page</a>";
        return html + "</body></html>";
    });
    ServeArticlePages("Shared article");
    const int site = SaveArticleSite(L"two1");
    ASSERT_GT(site, 0);

    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        children.push_back(StartChild({std::string(kChildFolder) + "=" + m_folder.path().string(),
                                       std::string(kChildDatabase) + "=" + Utf8(info.DBFilePath),
                                       std::string(kChildSite) + "=" + std::to_string(site)}));
        ASSERT_GT(children.back(), 0);
    }
    // One deadline covers both waits, so a slow first child leaves less time for the second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (pid_t child : children)
        EXPECT_EQ(orvo_test::WaitChildTest(child, deadline), 0);

    EXPECT_EQ(NewsCount(), kArticles);
    // Together with the row count this rules out one article stored twice while another is absent.
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT TITLE) FROM NEWS"), COXStringHelper::toString(kArticles));
    // Ids 1..n, none taken by a refused duplicate.
    EXPECT_EQ(Scalar(L"SELECT MAX(NEWSID) FROM NEWS"), COXStringHelper::toString(kArticles));

    const std::map<std::string, int> flags = StoredFlags(L"two1");
    for (int n = 1; n <= kArticles; ++n) {
        const std::string address = pages.Url("/article/" + std::to_string(n));
        auto found = flags.find(address);
        // This has to be an ASSERT, because the next line dereferences the iterator.
        ASSERT_NE(found, flags.end()) << address;
        EXPECT_EQ(found->second, 2) << address;
    }
    // The loop above proves that the articles are present; this one also covers the other logged
    // addresses, such as list pages.
    for (const auto& [address, flag] : flags)
        EXPECT_EQ(flag, 2) << address;
}

ORVO_SPIDER_APP_SUITE(RecordTwoProcessTest);

// The child of the case above: gathers the parent's site into the parent's folder and database,
// then exits; its exit status tells whether the run ended.
class RecordTwoProcessChild : public SpiderRecordWorld {};

// The DISABLED_ prefix keeps the case out of an ordinary run, where the three variables would be
// unset.
TEST_P(RecordTwoProcessChild, DISABLED_GathersTheSharedSite) {
    const char* folder = std::getenv(kChildFolder);
    const char* database = std::getenv(kChildDatabase);
    const char* site = std::getenv(kChildSite);
    ASSERT_TRUE(folder && database && site) << "started only by RecordTwoProcessTest";
    // A named local, so it lives until RunSites has returned.
    ScopedAppDir shared(folder);
    info.DBFilePath = CString::FromUtf8(database);
    service.SetAppDBConnInfo(0, &info);
    app.SetAppUserParam(L"DBFilePath", info.DBFilePath);
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"4");
    ASSERT_TRUE(RunSites({UINT(std::atoi(site))}, 1));
}

ORVO_SPIDER_APP_SUITE(RecordTwoProcessChild);

}  // namespace
