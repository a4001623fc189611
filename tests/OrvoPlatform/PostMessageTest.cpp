// Posted messages: the delivery thread, posting order, payloads of dropped messages and the wait
// of UnregisterMessageTarget for a delivery in progress.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "FakeGuiThread.h"
#include "OrvoPlatform/core/MessageTarget.h"

namespace {

// Records what it receives; while blocked, a delivery waits inside OnMessage until Unblock.
class Receiver : public IMessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
        std::unique_lock<std::mutex> hold(lock);
        entered = true;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(60), [this] { return !blocked; });
        received.push_back(static_cast<int>(msg * 1000 + wParam));
        thread = std::this_thread::get_id();
        changed.notify_all();
        return 0;
    }
    void Unblock() {
        std::lock_guard<std::mutex> hold(lock);
        blocked = false;
        changed.notify_all();
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(60), [this] { return entered; });
    }
    bool WaitCount(size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(60), [&] { return received.size() >= count; });
    }

    std::mutex lock;
    std::condition_variable changed;
    bool blocked = false;
    bool entered = false;
    std::vector<int> received;
    std::thread::id thread;
};

std::atomic<int> g_released{0};
std::atomic<LPARAM> g_releasedPayload{0};

void CountRelease(UINT, WPARAM, LPARAM lParam) {
    ++g_released;
    g_releasedPayload = lParam;
    delete reinterpret_cast<int*>(lParam);
}

TEST(PostMessageTest, DeliversInOrderOnTheDeliveryThread) {
    Receiver receiver;
    HWND handle = RegisterMessageTarget(&receiver);
    EXPECT_FALSE(PostMessage(nullptr, 1, 0, 0));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(~uintptr_t{0}), 1, 0, 0));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(PostMessage(handle, 7, static_cast<WPARAM>(i), 0));
    ASSERT_TRUE(receiver.WaitCount(50));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(receiver.received[i], 7000 + i);
    EXPECT_NE(receiver.thread, std::this_thread::get_id());
    UnregisterMessageTarget(handle);
}

// A message queued for a target that is unregistered before its turn is dropped, and its release
// function frees the payload exactly once; a delivered payload is left to the receiver.
TEST(PostMessageTest, DroppedPayloadsAreReleasedOnce) {
    Receiver first, second;
    first.blocked = true;
    HWND a = RegisterMessageTarget(&first);
    HWND b = RegisterMessageTarget(&second);
    g_released = 0;
    ASSERT_TRUE(PostMessage(a, 1, 0, 0, CountRelease));
    ASSERT_TRUE(first.WaitEntered());
    auto* payload = new int(5);
    ASSERT_TRUE(PostMessage(b, 2, 0, reinterpret_cast<LPARAM>(payload), CountRelease));
    UnregisterMessageTarget(b);
    first.Unblock();
    ASSERT_TRUE(first.WaitCount(1));
    // A later post proves the dropped one has been handled.
    Receiver third;
    HWND c = RegisterMessageTarget(&third);
    ASSERT_TRUE(PostMessage(c, 3, 0, 0));
    ASSERT_TRUE(third.WaitCount(1));
    EXPECT_EQ(g_released.load(), 1);
    EXPECT_EQ(g_releasedPayload.load(), reinterpret_cast<LPARAM>(payload));
    EXPECT_TRUE(second.received.empty());
    UnregisterMessageTarget(a);
    UnregisterMessageTarget(c);
}

TEST(PostMessageTest, UnregisterWaitsForTheDeliveryInProgress) {
    Receiver receiver;
    receiver.blocked = true;
    HWND handle = RegisterMessageTarget(&receiver);
    ASSERT_TRUE(PostMessage(handle, 4, 0, 0));
    ASSERT_TRUE(receiver.WaitEntered());
    std::atomic<bool> returned{false};
    std::thread unregister([&] {
        UnregisterMessageTarget(handle);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned.load());
    receiver.Unblock();
    unregister.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(receiver.received.size(), 1u);
}

// A window's posted message runs on the GUI thread; a window unregistered there while its
// message waits for the GUI thread is dropped, and the wait does not deadlock.
TEST(PostMessageTest, WindowsReceivePostsOnTheGuiThread) {
    FakeGuiThread gui;
    std::thread::id guiId = gui.Id();
    Receiver window;
    HWND handle = RegisterMessageTarget(&window, true);
    ASSERT_TRUE(PostMessage(handle, 5, 1, 0));
    ASSERT_TRUE(window.WaitCount(1));
    EXPECT_EQ(window.thread, guiId);

    // The GUI thread is busy while the post comes, and unregisters the window before it is free.
    g_released = 0;
    std::promise<void> busy;
    std::promise<void> posted;
    gui.Post([&] {
        busy.set_value();
        posted.get_future().wait();
        UnregisterMessageTarget(handle);
    });
    busy.get_future().wait();
    ASSERT_TRUE(PostMessage(handle, 6, 0, reinterpret_cast<LPARAM>(new int(6)), CountRelease));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    posted.set_value();
    Receiver later;
    HWND plain = RegisterMessageTarget(&later);
    ASSERT_TRUE(PostMessage(plain, 7, 0, 0));
    ASSERT_TRUE(later.WaitCount(1));
    EXPECT_EQ(g_released.load(), 1);
    EXPECT_EQ(window.received.size(), 1u);
    UnregisterMessageTarget(plain);
}

}  // namespace
