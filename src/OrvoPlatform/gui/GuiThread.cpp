/*
 * Carries calls from other threads to wx's main thread through CallAfter and lets the caller block
 * until they finish. Both threads share a PendingCall, whose lock settles whether the GUI thread
 * starts the call or the waiter gives it up first. The waiter polls the cancel flags, so setting
 * one need not wake it.
 */
#include "OrvoPlatform/gui/GuiThread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <wx/app.h>
#include <wx/thread.h>

#include "OrvoPlatform/core/MessageTarget.h"

namespace {

std::atomic<bool> g_cancelAll{false};

// One call handed to the GUI thread. State moves from waiting to running to done, or from
// waiting to dropped when the caller stops waiting first.
struct PendingCall {
    enum State { kWaiting, kRunning, kDone, kDropped };
    std::mutex lock;
    std::condition_variable changed;
    State state = kWaiting;
};

}  // namespace

bool IsGuiThread() {
    return wxIsMainThread();
}

bool PostToGuiThread(std::function<void()> call) {
    wxAppConsole* app = wxTheApp;
    if (!app || !call)
        return false;
    app->CallAfter(std::move(call));
    return true;
}

bool GuiWaitCancelled(const std::atomic<int>* cancel) {
    return g_cancelAll.load(std::memory_order_acquire) || (cancel && cancel->load(std::memory_order_acquire));
}

void CancelAllGuiWaits() {
    g_cancelAll.store(true, std::memory_order_release);
}

void ResetGuiWaits() {
    g_cancelAll.store(false, std::memory_order_release);
}

bool RunOnGuiThreadAndWait(const std::function<void()>& call, const std::atomic<int>* cancel) {
    if (!call)
        return false;
    // Posting from the GUI thread and then waiting would block the very loop that has to run the
    // call. An exception from the call reaches the caller here, unlike on the posted path.
    if (IsGuiThread()) {
        call();
        return true;
    }
    if (GuiWaitCancelled(cancel))
        return false;
    // Shared ownership, because the queued lambda can outlive a waiter that gave up and still
    // needs the lock and state.
    auto pending = std::make_shared<PendingCall>();
    // The caller's call is reached only while the caller waits: kRunning keeps it waiting.
    const std::function<void()>* target = &call;
    bool posted = PostToGuiThread([pending, target] {
        {
            std::lock_guard<std::mutex> hold(pending->lock);
            // After a drop the caller may have returned and its function object be gone, so target
            // must not be touched.
            if (pending->state != PendingCall::kWaiting)
                return;
            pending->state = PendingCall::kRunning;
        }
        // An escaping exception would skip kDone and leave the waiter blocked for good; a call
        // that threw still counts as run.
        try {
            (*target)();
        } catch (...) {
        }
        std::lock_guard<std::mutex> hold(pending->lock);
        pending->state = PendingCall::kDone;
        pending->changed.notify_all();
    });
    if (!posted)
        return false;
    std::unique_lock<std::mutex> hold(pending->lock);
    for (;;) {
        if (pending->state == PendingCall::kDone)
            return true;
        if (pending->state == PendingCall::kWaiting && GuiWaitCancelled(cancel)) {
            pending->state = PendingCall::kDropped;
            return false;
        }
        // Gives up the lock while asleep, so the GUI thread can change the state. Completion wakes
        // it at once; the timeout serves the cancel check.
        pending->changed.wait_for(hold, std::chrono::milliseconds(100));
    }
}

void InstallGuiThreadRunner() {
    SetGuiThreadRunner([](const std::function<void()>& call) { RunOnGuiThreadAndWait(call, nullptr); },
                       [] { return IsGuiThread(); });
}

void UninstallGuiThreadRunner() {
    SetGuiThreadRunner(nullptr, nullptr);
}
