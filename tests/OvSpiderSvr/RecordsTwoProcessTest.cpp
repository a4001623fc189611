// Two programs on one application database, each with its gathering server in process, storing the
// records of the same pages at once into a sheet without duplicate fields.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SpiderServerWorld.h"
#include "common/ChildTest.h"

namespace {

const char kChildDatabase[] = "ORVO_PAGES_DATABASE";
const char kChildStart[] = "ORVO_PAGES_START";
constexpr int kPages = 120;

class PagesWorld : public SpiderServerWorld {
protected:
    void AddPagesTemplate() {
        metadata.AddTemplate(
            TemplateRow(70, L"RES_PAGES", L"pages", L"PAGES"), DictRow(L"PAGES", L"PAGEID"),
            {Field(1, L"PAGEID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"HEADLINE", 0, 100, {{L"TitleFlag", L"1"}}), Field(3, L"URLHASH", 0, 50)});
        RunAction(L"CallInitializeSpiderSvr", {{L"PAM_RECORD_URLHASH", L"URLHASH"}});
    }
};

class RecordsTwoProcessTest : public PagesWorld {};

// Each program's page check read the sheet without holding what it read, and only the program's
// own threads waited for each other: two programs gathering one site on MariaDB both stored an
// article that neither found yet. Every page is now stored once, and a program that came second
// is told the record exists (not a failure).
TEST_P(RecordsTwoProcessTest, EachPageIsStoredOnceWhenTwoProgramsStoreItAtOnce) {
    Exec(L"CREATE TABLE PAGES (PAGEID INT PRIMARY KEY, HEADLINE VARCHAR(100), URLHASH VARCHAR(50))");
    Exec(L"CREATE INDEX PAGES_URLHASH ON PAGES (URLHASH)");
    const std::filesystem::path start = m_folder.path() / "start";
    const std::string database = Utf8(IsMySql() ? info.DatabaseName : info.DBFilePath);
    const std::string filter =
        std::string("*RecordsTwoProcessChild.DISABLED_*/") + (IsMySql() ? "MariaDB" : "SQLite");
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        children.push_back(orvo_test::StartChildTest(
            filter,
            {std::string(kChildDatabase) + "=" + database, std::string(kChildStart) + "=" + start.string()}));
        ASSERT_GT(children.back(), 0);
    }
    std::ofstream(start).put('1');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (pid_t child : children)
        EXPECT_EQ(orvo_test::WaitChildTest(child, deadline), 0)
            << "a record failed other than as a duplicate";

    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM PAGES"), COXStringHelper::toString(kPages));
    EXPECT_EQ(Scalar(L"SELECT COUNT(DISTINCT URLHASH) FROM PAGES"), COXStringHelper::toString(kPages));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsTwoProcessTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

// The child of the case above: once the parent says so, stores every page into the parent's
// database; any answer other than stored or already there fails it.
class RecordsTwoProcessChild : public PagesWorld {};

TEST_P(RecordsTwoProcessChild, DISABLED_StoresThePages) {
    const char* database = std::getenv(kChildDatabase);
    const char* start = std::getenv(kChildStart);
    ASSERT_TRUE(database && start) << "started only by RecordsTwoProcessTest";
    if (IsMySql())
        info.DatabaseName = CString::FromUtf8(database);
    else
        info.DBFilePath = CString::FromUtf8(database);
    service.ReleaseAllConnections();
    service.SetAppDBConnInfo(0, &info);
    AddPagesTemplate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(start) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int n = 0; n < kPages; ++n) {
        const CString number = COXStringHelper::toString(n);
        COXObject record = Row({{L"HEADLINE", L"Article " + number}, {L"PAM_RECORD_URLHASH", L"P" + number}});
        int id = 0;
        int code = 0;
        CString err;
        const int stored = server->AddNewSpiderRecord(70, &id, &record, 0, 3, nullptr, &err, &code);
        EXPECT_TRUE(stored || code == 1) << n << ": " << Utf8(err);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsTwoProcessChild, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
