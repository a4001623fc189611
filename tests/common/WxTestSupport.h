// The window tests' world: a wx application started by the test program's own main
// (WxTestMain.cpp) on the display of DISPLAY (the tests' Xvfb), and the event pumping the tests
// wait with. Without a display every window test skips.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/utils.h>

// True when the program's wx application could start on a display.
bool WxTestHasDisplay();

// Handles the GUI thread's events until done() answers true or the bound (generous, against
// hangs only) has passed; the last answer of done().
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::seconds bound = std::chrono::seconds(60)) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return done();
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Handles what is pending now (a few rounds), for effects that need no condition.
inline void PumpPending() {
    for (int round = 0; round < 5 && wxTheApp; ++round) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

// Waits until the display server has handled every request sent so far, so that the events they
// cause (a late map or unmap) are queued for the next pump. GDK is in the process through wx.
inline void SyncWithDisplay() {
    using DisplayFn = void* (*)();
    using SyncFn = void (*)(void*);
    static auto display = reinterpret_cast<DisplayFn>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    static auto sync = reinterpret_cast<SyncFn>(dlsym(RTLD_DEFAULT, "gdk_display_sync"));
    if (display && sync)
        if (void* current = display())
            sync(current);
}

// Handles every event of the requests sent so far, and what those events post in turn.
inline void PumpSettled() {
    for (int round = 0; round < 3; ++round) {
        SyncWithDisplay();
        PumpPending();
    }
}

// The base of window tests: skips without a display.
class WxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
    }
};
