// The table of bags handed out by id: ids, look-ups by number and by text, values set under the
// lock, and many threads at once.
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"

namespace {

// Both bags are locals of the test and Find hands back their addresses, so the table holds plain
// pointers. Ids are compared only for being positive and distinct, because other tests in the same
// process may have used up lower numbers.
TEST(OXObjectRegistryTest, IdsAreNewNonZeroAndFoundOnlyWhileRegistered) {
    COXObject first, second;
    int a = COXObjectRegistry::Register(&first);
    int b = COXObjectRegistry::Register(&second);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(COXObjectRegistry::Register(nullptr), 0);
    EXPECT_EQ(COXObjectRegistry::Find(a), &first);
    EXPECT_EQ(COXObjectRegistry::Find(std::to_wstring(b).c_str()), &second);

    COXObjectRegistry::Unregister(a);
    int again = COXObjectRegistry::Register(&first);
    EXPECT_NE(again, a) << "a removed id is never given out again";

    struct Row {
        const char* name;
        // Owned strings, because several rows are put together at run time from the ids a and b.
        std::wstring text;
    } rows[] = {
        {"zero", L"0"},
        {"empty", L""},
        {"digits then letters", std::to_wstring(b) + L"x"},
        {"a sign", L"+" + std::to_wstring(b)},
        {"a blank", L" " + std::to_wstring(b)},
        {"beyond int", L"99999999999999999999"},
        {"unknown", L"2147483647"},
        {"removed", std::to_wstring(a)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXObjectRegistry::Find(row.text.c_str()), nullptr);
    }
    EXPECT_EQ(COXObjectRegistry::Find(static_cast<const wchar_t*>(nullptr)), nullptr);
    EXPECT_EQ(COXObjectRegistry::Find(0), nullptr);
    EXPECT_EQ(COXObjectRegistry::Find(-b), nullptr);

    // Written under mixed case and read back in upper case: the table passes the key on to the
    // bag, which folds it.
    EXPECT_EQ(COXObjectRegistry::SetValue(b, L"SheetID", L"7"), 1);
    EXPECT_EQ(second.GetValue(L"SHEETID"), L"7");
    EXPECT_EQ(COXObjectRegistry::SetValue(a, L"SHEETID", L"8"), 0);
    EXPECT_EQ(COXObjectRegistry::SetValue(0, L"SHEETID", L"8"), 0);
    // At this point first is registered again under another id, so a write through the removed id
    // a would show up here.
    EXPECT_EQ(first.GetValue(L"SHEETID"), L"");
    // The bags die at the end of the test, so their ids are taken out first and no entry is left
    // pointing at a dead object.
    COXObjectRegistry::Unregister(b);
    COXObjectRegistry::Unregister(again);
    COXObjectRegistry::Unregister(12345678);  // unknown: nothing happens
}

TEST(OXObjectRegistryTest, EightThreadsRegisterFindSetAndRemoveAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread works on a bag of its own and shares just the table and the counter.
        // Failures are counted in the atomic and judged once after the threads have ended.
        threads.emplace_back([&wrong, t] {
            COXObject bag;
            for (int round = 0; round < kRounds; ++round) {
                int id = COXObjectRegistry::Register(&bag);
                std::wstring text = std::to_wstring(id);
                if (id <= 0 || COXObjectRegistry::Find(text.c_str()) != &bag)
                    ++wrong;
                // The value differs for each thread and round: thread 3 in round 5 writes 3 * 400
                // + 5 = 1205, so a value left from an earlier round or written by another thread
                // cannot pass.
                std::wstring value = std::to_wstring(t * kRounds + round);
                if (COXObjectRegistry::SetValue(id, L"VALUE", value.c_str()) != 1 ||
                    bag.GetValue(L"VALUE") != value.c_str())
                    ++wrong;
                COXObjectRegistry::Unregister(id);
                // Other threads keep registering between the removal and these two calls, so the
                // check also fails if a freed id is handed to one of them.
                if (COXObjectRegistry::Find(id) != nullptr || COXObjectRegistry::SetValue(id, L"VALUE", L"x"))
                    ++wrong;
            }
        });
    }
    // The lambdas hold a reference to wrong, so the threads have to end before it is read and
    // before it goes out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
