// A process killed (SIGKILL) while a group of records waits for its commit: the group is lost, its
// pages have no URL-log row, and the next start fetches them again and stores each record once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OvSpiderMod/SpiderRecordWorld.h"
#include "common/ChildTest.h"

namespace {

const char kChildFolder[] = "ORVO_GROUP_KILL_FOLDER";
const char kChildDatabase[] = "ORVO_GROUP_KILL_DATABASE";
const char kChildSite[] = "ORVO_GROUP_KILL_SITE";
constexpr int kArticles = 30;

// The files the child leaves for the parent: the address of the record kept in the open group,
// and the mark that the next record holds the group open.
std::filesystem::path GroupedMark(const std::filesystem::path& folder) {
    return folder / "grouped-record";
}
std::filesystem::path HeldMark(const std::filesystem::path& folder) {
    return folder / "group-held";
}

class RecordGroupKillTest : public SpiderRecordWorld {};

TEST_P(RecordGroupKillTest, AGroupLostByAKillIsFetchedAgainAndNothingIsDoubled) {
    pages.Pages("list", [](const std::string&) {
        std::string html = "<html><body>";
        for (int a = 1; a <= kArticles; ++a)
            html += "<a href='/article/" + std::to_string(a) + "'>Article " + std::to_string(a) + "</a> ";
        return html + "</body></html>";
    });
    ServeArticlePages("Grouped article");
    const int site = SaveArticleSite(L"group1");
    ASSERT_GT(site, 0);

    const std::filesystem::path folder = m_folder.path();
    const pid_t child = orvo_test::StartChildTest("*RecordGroupKillChild.DISABLED_*",
                                                  {std::string(kChildFolder) + "=" + folder.string(),
                                                   std::string(kChildDatabase) + "=" + Utf8(info.DBFilePath),
                                                   std::string(kChildSite) + "=" + std::to_string(site)});
    ASSERT_GT(child, 0);
    const bool held = orvo_test::KillChildTestWhenFileAppears(child, HeldMark(folder));
    ASSERT_TRUE(held) << "the child never held a record group open";

    std::string grouped;
    std::ifstream(GroupedMark(folder)) >> grouped;
    ASSERT_FALSE(grouped.empty());
    EXPECT_EQ(NewsCount(), 0) << "the killed group was committed";
    EXPECT_EQ(StoredFlags(L"group1").count(grouped), 0u) << "the lost record's page was logged";
    const std::string path = grouped.substr(grouped.find("/article/"));
    EXPECT_EQ(pages.Count(path), 1);

    ASSERT_TRUE(RunSites({UINT(site)}, 1));
    EXPECT_EQ(pages.Count(path), 2);
    EXPECT_EQ(NewsCount(), kArticles);
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT TITLE) FROM NEWS"), COXStringHelper::toString(kArticles));
    const std::map<std::string, int> flags = StoredFlags(L"group1");
    for (int n = 1; n <= kArticles; ++n) {
        auto found = flags.find(pages.Url("/article/" + std::to_string(n)));
        ASSERT_NE(found, flags.end()) << n;
        EXPECT_EQ(found->second, 2) << n;
    }
}

ORVO_SPIDER_APP_SUITE(RecordGroupKillTest);

// The child of the case above. The first record, inside its unit, waits until another page thread
// waits to join the record group, so that its end leaves the group open for that thread; the next
// record holds the group (and the writer) until the process is killed.
class RecordGroupKillChild : public SpiderRecordWorld {
protected:
    static int HoldTheGroup(int, SNASHHTMLITEM*, COXObject* record, int, uintptr_t) {
        if (s_records.fetch_add(1) == 0) {
            for (int i = 0; i < 1200 && s_service->GroupJoiningCount() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ofstream(GroupedMark(s_folder)) << Utf8(record->GetValue(L"PAM_RECORD_URLADDR"));
            return 1;
        }
        std::ofstream(HeldMark(s_folder)) << "held";
        std::this_thread::sleep_for(std::chrono::seconds(120));
        return 0;
    }

    static inline std::atomic<int> s_records{0};
    static inline COvAppSQLServer* s_service = nullptr;
    static inline std::filesystem::path s_folder;
};

TEST_P(RecordGroupKillChild, DISABLED_GathersUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    const char* database = std::getenv(kChildDatabase);
    const char* site = std::getenv(kChildSite);
    ASSERT_TRUE(folder && database && site) << "started only by RecordGroupKillTest";
    ScopedAppDir shared(folder);
    info.DBFilePath = CString::FromUtf8(database);
    service.SetAppDBConnInfo(0, &info);
    app.SetAppUserParam(L"DBFilePath", info.DBFilePath);
    app.SetAppUserParam(L"MAXSPIDERCOUNT", L"4");
    s_service = &service;
    service.SetGroupBounds(50, 600000);  // the group ends by its units, never by the clock
    s_folder = folder;
    server->SetRecordCallback(&HoldTheGroup);
    RunSites({UINT(std::atoi(site))}, 1);
}

ORVO_SPIDER_APP_SUITE(RecordGroupKillChild);

}  // namespace
