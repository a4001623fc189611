// Message targets: handles, synchronous sends and the hop to the GUI thread.
#include <gtest/gtest.h>

#include <thread>

#include "FakeGuiThread.h"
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
    UnregisterMessageTarget(nullptr);  // returns: a world whose set-up failed unregisters 0
}

// A window's target runs on the GUI thread when another thread sends to it; a plain target does not.
TEST(MessageTargetTest, WindowsRunOnTheGuiThread) {
    FakeGuiThread gui;
    std::thread::id guiId = gui.Id();
    Echo window, plain;
    HWND w = RegisterMessageTarget(&window, true);
    HWND p = RegisterMessageTarget(&plain);
    EXPECT_EQ(SendMessage(w, 1, 2, 3), 6);
    EXPECT_EQ(window.thread, guiId);
    EXPECT_EQ(SendMessage(p, 1, 2, 3), 6);
    EXPECT_EQ(plain.thread, std::this_thread::get_id());
    UnregisterMessageTarget(w);
    UnregisterMessageTarget(p);
}

}  // namespace
