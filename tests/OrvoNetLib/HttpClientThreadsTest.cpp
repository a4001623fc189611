// The client's thread set: bodies handed to waiting threads from many threads at once, bodies
// that start bodies, and joins from outside and from a thread of the set.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
