#include "OrvoPlatform/core/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Event, WaitAnyNamesTheEventThatFired) {
    Event first, second;
    std::thread setter([&] { second.Set(); });
    EXPECT_EQ(WaitAny({&first, &second}), 1);
    setter.join();
    EXPECT_FALSE(second.IsSet());  // auto-reset: consumed by the wait
}

TEST(Event, AutoResetReleasesOneWaitManualResetStays) {
    Event autoReset(false, true);
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(0));

    Event manual(true, false);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(Event, FirstSignalledWinsAndTimeOutGivesMinusOne) {
    Event a(true), b(true), c;
    b.Set();
    c.Set();
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 1);
    EXPECT_EQ(WaitAny({&a}, 20), -1);
}

TEST(Event, ManualResetReleasesEveryWaiter) {
    Event gate(true);
    std::atomic<int> through{0};
    std::thread t1([&] { through += gate.Wait() ? 1 : 0; });
    std::thread t2([&] { through += gate.Wait() ? 1 : 0; });
    gate.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(through.load(), 2);
}

// Set wakes only the waits that name its event: a hand-over through two events, with other
// waits on other events around, never loses a wake-up (a lost one makes a wait run out; the
// first ends the hand-over).
TEST(Event, HandOverLosesNoWakeUp) {
    constexpr DWORD kWait = 60000;  // only a lost wake-up reaches it
    Event ping, pong, unrelated, bystanderDone(true);
    std::atomic<int> misses{0};
    std::atomic<bool> over{false};
    std::thread bystander([&] { WaitAny({&unrelated, &bystanderDone}, kWait); });
    std::thread other([&] {
        for (int i = 0; i < 2000 && !over; ++i) {
            if (WaitAny({&unrelated, &ping}, kWait) != 1) {
                ++misses;
                break;
            }
            pong.Set();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        ping.Set();
        if (!pong.Wait(kWait)) {
            ++misses;
            break;
        }
    }
    over = true;
    ping.Set();
    other.join();
    bystanderDone.Set();
    bystander.join();
    EXPECT_EQ(misses.load(), 0);
}

// Several threads wait on the same auto-reset events at once: each Set releases exactly one of
// them, whichever event of its list it names, and no Set goes unseen.
TEST(Event, WaitAnyOverSharedEventsReleasesOneWaiterPerSet) {
    constexpr int kEvents = 4, kWaiters = 4, kRounds = 2000;
    Event stop(true), taken;
    Event work[kEvents];
    std::atomic<int> consumed[kEvents] = {}, misses{0};
    std::vector<std::thread> waiters;
    for (int w = 0; w < kWaiters; ++w) {
        waiters.emplace_back([&, w] {
            // Each waiter lists the events in its own order, so every position is exercised.
            std::vector<Event*> list{&stop};
            for (int k = 0; k < kEvents; ++k)
                list.push_back(&work[(k + w) % kEvents]);
            for (;;) {
                int index = WaitAny(list, 60000);
                if (index == 0)
                    return;
                if (index < 0) {
                    ++misses;
                    return;
                }
                ++consumed[list[index] - work];
                taken.Set();
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        work[round % kEvents].Set();
        if (!taken.Wait(60000)) {
            ++misses;
            break;
        }
    }
    stop.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(misses.load(), 0);
    for (int k = 0; k < kEvents; ++k) {
        EXPECT_EQ(consumed[k].load(), kRounds / kEvents) << "event " << k;
        EXPECT_FALSE(work[k].IsSet()) << "event " << k;
    }
    EXPECT_FALSE(taken.IsSet());
}

// Re-entry is what these helpers do, and the lock analysis models none: they stay outside it.
template <class Lock>
void EnterTwice(Lock& lock) NO_THREAD_SAFETY_ANALYSIS {
    lock.Lock();
    lock.Lock();
}
template <class Lock>
void LeaveTwice(Lock& lock) NO_THREAD_SAFETY_ANALYSIS {
    lock.Unlock();
    lock.Unlock();
}
bool TimedLock(CMutex& mutex, DWORD timeoutMs) NO_THREAD_SAFETY_ANALYSIS {
    return mutex.Lock(timeoutMs);
}

TEST(Locks, AreOwnerRecursive) {
    CCriticalSection section;
    EnterTwice(section);
    LeaveTwice(section);
    CMutex mutex;
    EXPECT_TRUE(TimedLock(mutex, INFINITE));
    EXPECT_TRUE(TimedLock(mutex, 0));
    bool otherGot = true;
    std::thread other([&] { otherGot = TimedLock(mutex, 10); });
    other.join();
    EXPECT_FALSE(otherGot);
    LeaveTwice(mutex);
}

}  // namespace
