// Message targets: handles, synchronous sends and the hop to the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "OrvoPlatform/core/MessageTarget.h"

namespace {

class Echo : public IMessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        thread = std::this_thread::get_id();
        return static_cast<LRESULT>(msg + wParam) + lParam;
    }
    std::thread::id thread;
};

TEST(MessageTargetTest, SendsReachOnlyRegisteredHandles) {
    Echo first, second;
    HWND a = RegisterMessageTarget(&first);
    HWND b = RegisterMessageTarget(&second);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(&first)) << "never an address";
    EXPECT_EQ(RegisterMessageTarget(nullptr), nullptr);
    EXPECT_EQ(SendMessage(a, 1, 2, 3), 6);
    EXPECT_EQ(first.thread, std::this_thread::get_id());
    EXPECT_EQ(SendMessage(nullptr, 1, 2, 3), 0);
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(~uintptr_t{0}), 1, 2, 3), 0);
    UnregisterMessageTarget(a);
    EXPECT_EQ(SendMessage(a, 1, 2, 3), 0);
    UnregisterMessageTarget(a);
    EXPECT_EQ(SendMessage(b, 1, 1, 1), 3);
    UnregisterMessageTarget(b);
}

// A window's target runs on the GUI thread when another thread sends to it; a plain target does not.
TEST(MessageTargetTest, WindowsRunOnTheGuiThread) {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stop = false;
    std::thread gui([&] {
        std::unique_lock<std::mutex> hold(lock);
        while (!stop || !queue.empty()) {
            wake.wait(hold, [&] { return stop || !queue.empty(); });
            while (!queue.empty()) {
                auto call = std::move(queue.front());
                queue.pop_front();
                hold.unlock();
                call();
                hold.lock();
            }
        }
    });
    std::thread::id guiId = gui.get_id();
    SetGuiThreadRunner(
        [&](const std::function<void()>& call) {
            std::promise<void> done;
            {
                std::lock_guard<std::mutex> hold(lock);
                queue.push_back([&] {
                    call();
                    done.set_value();
                });
            }
            wake.notify_one();
            done.get_future().wait();
        },
        [guiId] { return std::this_thread::get_id() == guiId; });
    Echo window, plain;
    HWND w = RegisterMessageTarget(&window, true);
    HWND p = RegisterMessageTarget(&plain);
    EXPECT_EQ(SendMessage(w, 1, 2, 3), 6);
    EXPECT_EQ(window.thread, guiId);
    EXPECT_EQ(SendMessage(p, 1, 2, 3), 6);
    EXPECT_EQ(plain.thread, std::this_thread::get_id());
    UnregisterMessageTarget(w);
    UnregisterMessageTarget(p);
    SetGuiThreadRunner(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    wake.notify_one();
    gui.join();
}

}  // namespace
