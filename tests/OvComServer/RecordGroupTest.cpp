// Grouped write units: the units of several threads share one transaction, each unit's end waits
// for the group's commit, a failed unit is undone alone, and a group that cannot commit keeps
// nothing and tells its units so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "RecordTestSupport.h"

namespace {

// Steps the test's threads wait for, each opened once; waits are bounded only against hangs.
class Steps {
public:
    void Open(int step) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.insert(step);
        }
        m_changed.notify_all();
    }
    bool Wait(int step) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_open.count(step) > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_open;
};

class RecordGroupTest : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the units decide when a group ends, never the clock.
        service.SetGroupBounds(50, 600000);
        Exec(L"CREATE TABLE NEWS (NEWSID INT PRIMARY KEY, TITLE VARCHAR(100))");
        metadata.AddTemplate(
            TemplateRow(10, L"NEWS", L"新闻", L"NEWS"), DictRow(L"NEWS", L"NEWSID", L"TITLE"),
            {Field(1, L"NEWSID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"TITLE", 0, 100, {{L"FieldChnName", L"标题"}, {L"ChkExistFlag", L"1"}})});
    }

    // Adds a NEWS row with the title on the calling thread; its fail code (0 when added).
    int Add(const wchar_t* title) {
        COXObject record = Row({{L"TITLE", title}});
        int key = 0, code = 0;
        CString error;
        if (service.AddNewResTableRecord(10, &key, &record, 0, -1, &error, &code))
            return 0;
        return code ? code : -1;
    }
    // The database's reason a commit failure names after the failure itself; "" when it names none.
    static std::string CommitReason(const CString& error) {
        const std::string text = Utf8(error), failed = "the commit of the application database failed: ";
        return text.rfind(failed, 0) == 0 ? text.substr(failed.size()) : std::string();
    }
    // Waits until a thread waits to join the record group.
    bool WaitForJoiner() {
        for (int i = 0; i < 1200; ++i) {
            if (service.GroupJoiningCount() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The stored titles, read on a thread of its own (outside any unit of the caller).
    CString Titles() {
        CString titles;
        std::thread reader([&] { titles = Rows(L"SELECT TITLE FROM NEWS ORDER BY TITLE", {L"TITLE"}); });
        reader.join();
        return titles;
    }
};

TEST_P(RecordGroupTest, UnitsShareTheCommitOfTheirGroupAndAFailedUnitIsUndoneAlone) {
    Steps steps;
    std::atomic<int> endA{-9}, endB{-9}, endC{-9};
    std::atomic<int> addedB{-9}, duplicateB{-9};

    std::thread a([&] {
        if (!service.BeginGroupedUnit(nullptr))
            return;
        EXPECT_EQ(Add(L"a"), 0);
        steps.Open(1);
        steps.Wait(2);
        endA = service.EndWriteUnit(1, nullptr);
    });
    ASSERT_TRUE(steps.Wait(1));
    // B waits to join while A is inside its unit, so A's end leaves the group open for B.
    std::thread b([&] {
        if (!service.BeginGroupedUnit(nullptr))
            return;
        duplicateB = Add(L"a");  // the duplicate check sees the group's uncommitted record
        addedB = Add(L"b");
        steps.Open(3);
        steps.Wait(4);
        endB = service.EndWriteUnit(1, nullptr);
    });
    ASSERT_TRUE(WaitForJoiner());
    steps.Open(2);
    ASSERT_TRUE(steps.Wait(3));
    std::thread c([&] {
        if (!service.BeginGroupedUnit(nullptr))
            return;
        EXPECT_EQ(Add(L"c"), 0);
        steps.Open(5);
        steps.Wait(6);
        endC = service.EndWriteUnit(1, nullptr);
    });
    ASSERT_TRUE(WaitForJoiner());
    steps.Open(4);
    ASSERT_TRUE(steps.Wait(5));
    // A has ended its unit but its group is still open: nothing is stored yet and A still waits.
    EXPECT_EQ(Titles(), L"");
    EXPECT_EQ(endA.load(), -9);
    steps.Open(6);
    a.join();
    b.join();
    c.join();

    EXPECT_EQ(duplicateB.load(), 1);
    EXPECT_EQ(addedB.load(), 0);
    EXPECT_EQ(endA.load(), 1);
    EXPECT_EQ(endB.load(), 0);  // its refused duplicate undid the whole unit, "b" with it
    EXPECT_EQ(endC.load(), 1);
    EXPECT_EQ(Titles(), L"a;c");
    EXPECT_EQ(service.InWriteUnit(), 0);
}

TEST_P(RecordGroupTest, AGroupThatCannotCommitKeepsNothingAndItsUnitsMayStoreAgainAlone) {
    Steps steps;
    std::atomic<int> endA{-9}, endB{-9};
    std::thread a([&] {
        if (!service.BeginGroupedUnit(nullptr))
            return;
        EXPECT_EQ(Add(L"a"), 0);
        steps.Open(1);
        steps.Wait(2);
        CString error;
        endA = service.EndWriteUnit(1, &error);
        EXPECT_NE(CommitReason(error), "") << "told without the reason: " << Utf8(error);
    });
    ASSERT_TRUE(steps.Wait(1));
    std::thread b([&] {
        if (!service.BeginGroupedUnit(nullptr))
            return;
        // The group's transaction ends under the units' feet: no savepoint is left to undo.
        CString error;
        service.ExecuteSQL(L"ROLLBACK", -1, &error, nullptr);
        endB = service.EndWriteUnit(0, nullptr);
    });
    ASSERT_TRUE(WaitForJoiner());
    steps.Open(2);
    a.join();
    b.join();
    EXPECT_EQ(endA.load(), -1);
    EXPECT_EQ(endB.load(), 0);
    EXPECT_EQ(Titles(), L"");

    ASSERT_EQ(service.BeginWriteUnit(nullptr), 1);
    EXPECT_EQ(Add(L"a"), 0);
    EXPECT_EQ(service.EndWriteUnit(1, nullptr), 1);
    EXPECT_EQ(Titles(), L"a");
}

// A unit whose commit the database refused (a full disk, say) was told as failed without the
// database's reason, so neither the run's log nor the user could tell what to mend.
TEST_P(RecordGroupTest, AUnitWhoseCommitIsRefusedTellsTheDatabasesReason) {
    if (IsMySql())
        GTEST_SKIP() << "MariaDB takes a commit with no transaction";
    ASSERT_EQ(service.BeginWriteUnit(nullptr), 1);
    EXPECT_EQ(Add(L"a"), 0);
    // The unit's transaction ends under its feet: the commit has none to end.
    CString error;
    service.ExecuteSQL(L"ROLLBACK", -1, &error, nullptr);
    error.Empty();
    EXPECT_EQ(service.EndWriteUnit(1, &error), 0);
    EXPECT_THAT(CommitReason(error), ::testing::HasSubstr("no transaction")) << Utf8(error);
    EXPECT_EQ(service.InWriteUnit(), 0);
    EXPECT_EQ(Titles(), L"");

    ASSERT_EQ(service.BeginWriteUnit(nullptr), 1);
    EXPECT_EQ(Add(L"a"), 0);
    EXPECT_EQ(service.EndWriteUnit(1, nullptr), 1);
    EXPECT_EQ(Titles(), L"a");
}

TEST_P(RecordGroupTest, AUnitAloneCommitsAtItsEndAndNestedUnitsJoinIt) {
    ASSERT_EQ(service.BeginGroupedUnit(nullptr), 1);
    EXPECT_EQ(Add(L"first"), 0);
    ASSERT_EQ(service.BeginWriteUnit(nullptr), 1);
    EXPECT_EQ(Add(L"nested"), 0);
    EXPECT_EQ(service.EndWriteUnit(1, nullptr), 1);
    EXPECT_EQ(Titles(), L"");
    EXPECT_EQ(service.EndWriteUnit(1, nullptr), 1);
    EXPECT_EQ(Titles(), L"first;nested");
    EXPECT_EQ(service.InWriteUnit(), 0);
}

TEST_P(RecordGroupTest, ThreadsAddingTheSameRecordsStoreEachOnceUnderAKeyOfItsOwn) {
    constexpr int kThreads = 4, kTitles = 40;
    std::atomic<int> added{0}, duplicates{0}, others{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            for (int n = 0; n < kTitles; ++n) {
                const int code = Add(COXStringHelper::toString(n).GetString());
                (code == 0 ? added : code == 1 ? duplicates : others)++;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(added.load(), kTitles);
    EXPECT_EQ(duplicates.load(), kTitles * (kThreads - 1));
    EXPECT_EQ(others.load(), 0);
    CString counts;
    std::thread reader([&] {
        counts =
            Rows(L"SELECT COUNT(*) AS N, COUNT(DISTINCT TITLE) AS T, COUNT(DISTINCT NEWSID) AS K FROM NEWS",
                 {L"N", L"T", L"K"});
    });
    reader.join();
    EXPECT_EQ(counts, L"40|40|40");
}

TEST_P(RecordGroupTest, AWaitingUnitGetsTheLockWhileAnotherThreadKeepsOpeningUnits) {
    // A writer that ends a unit takes the write lock again at once; one that waits must still
    // get its turn.
    std::atomic<bool> stop{false};
    std::atomic<int> busyUnits{0};
    std::thread busy([&] {
        while (!stop && service.BeginWriteUnit(nullptr)) {
            service.EndWriteUnit(1, nullptr);
            ++busyUnits;
        }
    });
    while (busyUnits < 10)
        std::this_thread::yield();
    std::promise<int> result;
    std::future<int> done = result.get_future();
    std::thread waiting([&] { result.set_value(Add(L"waited")); });
    const bool ended = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    stop = true;
    busy.join();
    waiting.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(done.get(), 0);
    EXPECT_EQ(Titles(), L"waited");
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordGroupTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);

}  // namespace
