#include "OrvoCmnDll/foundation/OXGuards.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

namespace {

// True when another thread can take the lock right now.
template <class Lock>
bool FreeForAnotherThread(Lock& lock) {
    bool taken = false;
    std::thread([&] {
        if (lock.try_lock()) {
            taken = true;
            lock.unlock();
        }
    }).join();
    return taken;
}

// Takes the lock twice on purpose: the locks are re-entrant.
template <class Guard, class Lock>
void CheckGuard() NO_THREAD_SAFETY_ANALYSIS {
    Lock lock;
    {
        Guard outer(lock);
        {
            Guard inner(lock);  // the same thread again: no dead lock
            EXPECT_FALSE(FreeForAnotherThread(lock));
        }
        EXPECT_FALSE(FreeForAnotherThread(lock));  // still held by the outer guard
    }
    EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(OXGuards, LockGuardsNestAndHoldOtherThreadsOff) {
    {
        SCOPED_TRACE("mutex");
        CheckGuard<_OX_MUTX_GUARD, CMutex>();
    }
    {
        SCOPED_TRACE("critical section");
        CheckGuard<_OX_CRITICAL_SECTION, CCriticalSection>();
    }
}

// A second thread reaches the guard while this one holds it: it stays out until the guard ends.
template <class Guard, class Lock>
void CheckWaiterGoesOn() {
    Lock lock;
    std::latch arrived(1);
    std::atomic<bool> entered{false};
    std::thread waiter;
    {
        Guard guard(lock);
        waiter = std::thread([&] {
            arrived.count_down();
            Guard second(lock);
            entered = true;
        });
        // The waiter is at its guard; give it time to block there.
        arrived.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered);
    }
    waiter.join();
    EXPECT_TRUE(entered);
}

TEST(OXGuards, WaitingThreadGoesOnWhenTheGuardEnds) {
    {
        SCOPED_TRACE("mutex");
        CheckWaiterGoesOn<_OX_MUTX_GUARD, CMutex>();
    }
    {
        SCOPED_TRACE("critical section");
        CheckWaiterGoesOn<_OX_CRITICAL_SECTION, CCriticalSection>();
    }
}

TEST(OXGuards, ResourceGuardsRestoreInOrder) {
    char before, first, second;  // any distinct addresses serve as handles
    auto handle = [](char& c) { return reinterpret_cast<HINSTANCE>(&c); };
    AFX_EXTENSION_MODULE moduleA;
    moduleA.hResource = handle(first);
    AFX_EXTENSION_MODULE moduleB;
    moduleB.hResource = handle(second);

    AfxSetResourceHandle(handle(before));
    {
        _OX_DLLMOD_RESOURCE outer(&moduleA);
        EXPECT_EQ(AfxGetResourceHandle(), handle(first));
        {
            _OX_DLLMOD_RESOURCE inner(&moduleB);
            EXPECT_EQ(AfxGetResourceHandle(), handle(second));
            {
                _OX_DLLMOD_RESOURCE copy(inner);  // restores what inner remembered
                _OX_DLLMOD_RESOURCE none(nullptr);
                EXPECT_EQ(AfxGetResourceHandle(), handle(second));
            }
            EXPECT_EQ(AfxGetResourceHandle(), handle(first));
            AfxSetResourceHandle(handle(second));
        }
        EXPECT_EQ(AfxGetResourceHandle(), handle(first));
    }
    EXPECT_EQ(AfxGetResourceHandle(), handle(before));
    AfxSetResourceHandle(nullptr);
}

}  // namespace
