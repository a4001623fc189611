// The client's thread set: bodies handed to waiting threads from many threads at once, bodies
// that start bodies, bodies that follow their starter on its thread, and joins from outside and
// from a thread of the set.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/HttpClientThreads.h"

namespace {

// A hand-off that went to a thread that had already stopped waiting would lose its body: the
// count would fall short, or the join would wait for ever.
TEST(HttpClientThreads, EveryBodyRunsOnceWhileThreadsAreTakenAndEnd) {
    CHttpClient owner;
    HttpClientThreads threads(&owner);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        constexpr int kCallers = 6, kBodies = 150;
        std::atomic<int> ran{0}, children{0}, foreign{0};
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c)
            callers.emplace_back([&] {
                for (int n = 0; n < kBodies; ++n) {
                    const bool parent = n % 3 == 0;
                    ASSERT_TRUE(threads.Start([&, parent] {
                        if (HttpClientThreads::CurrentOwner() != &owner)
                            ++foreign;
                        ++ran;
                        // A body that starts another never waits for it.
                        if (parent && threads.Start([&] { ++children; }))
                            ++ran;
                    }));
                }
            });
        for (std::thread& caller : callers)
            caller.join();
        threads.JoinAll();
        EXPECT_EQ(ran.load(), kCallers * kBodies + children.load());
        EXPECT_EQ(children.load(), kCallers * ((kBodies + 2) / 3));
        EXPECT_EQ(foreign.load(), 0);
        EXPECT_FALSE(threads.StartedSinceJoin());
    }
}

TEST(HttpClientThreads, AThreadOfTheSetJoinsTheOthers) {
    CHttpClient owner;
    HttpClientThreads threads(&owner);
    std::atomic<bool> release{false};
    std::atomic<int> ended{0};
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(threads.Start([&] {
            while (!release.load())
                std::this_thread::yield();
            ++ended;
        }));
    std::atomic<int> seenByJoiner{-1};
    ASSERT_TRUE(threads.Start([&] {
        release = true;
        threads.JoinAll();  // waits for the four, not for itself
        seenByJoiner = ended.load();
    }));
    threads.JoinAll();
    EXPECT_EQ(seenByJoiner.load(), 4);
    EXPECT_FALSE(threads.StartedSinceJoin());
}

// A body started to follow its starter runs once, on the starter's thread after the starter
// returned; one it cannot follow (a second one, a start from no thread of the set) runs as any
// other. A join, from the starter itself or from outside while the starter runs, waits for it:
// a follower left for after the joining body would run after the join returned, or never.
TEST(HttpClientThreads, AFollowingBodyRunsOnceOnItsStartersThreadAfterIt) {
    CHttpClient owner;
    struct Row {
        const char* name;
        int followers;     // StartAfterBody calls of the starting body
        bool fromOutside;  // called by the test's thread instead of a body
        bool joinInside;   // the starting body joins the set after its calls
        bool joinOutside;  // the test joins while the starting body makes its calls
    } rows[] = {
        {"one follower", 1, false, false, false},
        {"a second follower", 2, false, false, false},
        {"from a thread of no set", 1, true, false, false},
        {"a join by the starter", 1, false, true, false},
        {"a join from outside meanwhile", 1, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpClientThreads threads(&owner);
        std::atomic<int> ran{0}, afterStarter{0}, onStartersThread{0}, beforeJoinReturned{0};
        std::atomic<bool> starterReturned{false}, joinCalled{false};
        std::thread::id starterThread;
        auto follower = [&] {
            ++ran;
            if (starterReturned.load())
                ++afterStarter;
            if (std::this_thread::get_id() == starterThread)
                ++onStartersThread;
        };
        if (row.fromOutside) {
            starterThread = std::this_thread::get_id();
            ASSERT_TRUE(threads.StartAfterBody(follower));
            threads.JoinAll();
            EXPECT_EQ(ran.load(), 1);
            EXPECT_EQ(onStartersThread.load(), 0);
            continue;
        }
        ASSERT_TRUE(threads.Start([&] {
            starterThread = std::this_thread::get_id();
            while (row.joinOutside && !joinCalled.load())
                std::this_thread::yield();
            for (int n = 0; n < row.followers; ++n)
                EXPECT_TRUE(threads.StartAfterBody(follower));
            if (row.joinInside) {
                threads.JoinAll();
                beforeJoinReturned = ran.load();
            }
            starterReturned = true;
        }));
        joinCalled = true;
        threads.JoinAll();
        EXPECT_EQ(ran.load(), row.followers);
        if (row.joinInside) {
            EXPECT_EQ(beforeJoinReturned.load(), 1);
            EXPECT_EQ(onStartersThread.load(), 0);
        } else {
            // The first follows on the starter's thread; a second went to another thread at once.
            EXPECT_EQ(onStartersThread.load(), 1);
            EXPECT_GE(afterStarter.load(), 1);
        }
        EXPECT_FALSE(threads.StartedSinceJoin());
    }
}

}  // namespace
