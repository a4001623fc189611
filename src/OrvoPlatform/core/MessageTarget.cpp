/*
 * Delivers messages to registered objects, either at once or through a queue. SendMessage looks
 * the handle up and calls the target, while PostMessage appends to a queue that one background
 * thread empties through DeliveryLoop and DeliverNow. Both go through the GUI runner when a window
 * needs it. They share one Registry, whose lock guards the table, the queue and the marks of the
 * delivery in progress. UnregisterMessageTarget relies on those marks to wait for a running posted
 * delivery.
 */
#include "OrvoPlatform/core/MessageTarget.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "OrvoPlatform/core/Sync.h"

namespace {

struct Entry {
    // Not owned: nothing here deletes a target.
    IMessageTarget* target;
    bool window;
};

struct Posted {
    // Holds the handle, not the target's pointer, so that a target unregistered after posting is
    // found missing at delivery.
    std::uintptr_t handle;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    PostedMessageRelease release;
};

struct Registry {
    BasicLock<std::mutex> lock;
    std::uintptr_t next GUARDED_BY(lock) = 0;
    std::unordered_map<std::uintptr_t, Entry> targets GUARDED_BY(lock);
    GuiThreadRunner runner GUARDED_BY(lock);
    std::function<bool()> isGuiThread GUARDED_BY(lock);
    // Posted messages and the delivery in progress (handle 0: none).
    std::deque<Posted> posted GUARDED_BY(lock);
    bool deliveryThread GUARDED_BY(lock) = false;
    // One mark is enough, because the delivery thread finishes a message before it takes the next.
    std::uintptr_t delivering GUARDED_BY(lock) = 0;
    std::thread::id deliveringOn GUARDED_BY(lock);
    // The _any variant is needed because std::condition_variable waits only on
    // std::unique_lock<std::mutex>, and the lock here is a BasicLock.
    std::condition_variable_any wake;       // a message was posted
    std::condition_variable_any delivered;  // a delivery ended
};

Registry& TheRegistry() {
    // Never deleted, since the detached delivery thread may still be using it while the process
    // exits.
    static Registry* registry = new Registry;  // lives to the end of the process
    return *registry;
}

}  // namespace

HWND RegisterMessageTarget(IMessageTarget* target, bool window) {
    if (!target)
        return nullptr;
    Registry& registry = TheRegistry();
    ScopedLock hold(registry.lock);
    // Incremented before use, so the first handle is 1 and 0 stays free to mean no target.
    std::uintptr_t handle = ++registry.next;
    registry.targets[handle] = Entry{target, window};
    return reinterpret_cast<HWND>(handle);
}

void UnregisterMessageTarget(HWND handle) {
    // Handle 0 names no target; "delivering" is 0 while nothing is delivered, so waiting would hang.
    if (!handle)
        return;
    Registry& registry = TheRegistry();
    std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
    std::unique_lock<BasicLock<std::mutex>> hold(registry.lock);
    // Erased before waiting: from here on DeliverNow no longer finds the handle, so only a
    // delivery already marked has to end.
    [&]() NO_THREAD_SAFETY_ANALYSIS { registry.targets.erase(key); }();
    // The wait gives up the lock, which DeliverNow needs to clear its mark. The thread test lets a
    // target unregister itself from within OnMessage, where it would otherwise wait for its own
    // return.
    registry.delivered.wait(hold, [&]() NO_THREAD_SAFETY_ANALYSIS {
        return registry.delivering != key || registry.deliveringOn == std::this_thread::get_id();
    });
}

LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle)
        return 0;
    Entry entry{nullptr, false};
    GuiThreadRunner runner;
    std::function<bool()> isGuiThread;
    {
        Registry& registry = TheRegistry();
        ScopedLock hold(registry.lock);
        auto it = registry.targets.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == registry.targets.end())
            return 0;
        // Copied so that the lock can be released before the call; the target may then send, post
        // or unregister itself.
        entry = it->second;
        if (entry.window) {
            runner = registry.runner;
            isGuiThread = registry.isGuiThread;
        }
    }
    if (runner && isGuiThread && !isGuiThread()) {
        LRESULT result = 0;
        // Capturing locals by reference relies on the runner returning only after the call has
        // run.
        runner([&] { result = entry.target->OnMessage(msg, wParam, lParam); });
        return result;
    }
    return entry.target->OnMessage(msg, wParam, lParam);
}

void SetGuiThreadRunner(GuiThreadRunner runner, std::function<bool()> isGuiThread) {
    Registry& registry = TheRegistry();
    ScopedLock hold(registry.lock);
    // Both are replaced under one lock, so no caller pairs a new runner with an old thread test.
    registry.runner = std::move(runner);
    registry.isGuiThread = std::move(isGuiThread);
}

namespace {

// Runs the message on its target when the handle is still registered; false when it was dropped.
// The delivery is marked in progress while the target runs.
bool DeliverNow(Registry& registry, const Posted& message) {
    IMessageTarget* target = nullptr;
    {
        ScopedLock hold(registry.lock);
        auto it = registry.targets.find(message.handle);
        if (it == registry.targets.end())
            return false;
        target = it->second.target;
        // Marked under the same lock as the lookup. An unregistering thread therefore either
        // erases first, and the message is dropped, or sees the mark and waits.
        registry.delivering = message.handle;
        registry.deliveringOn = std::this_thread::get_id();
    }
    // An exception must not skip the clearing below, or UnregisterMessageTarget would wait
    // forever. The message still counts as delivered, so its release function is not called.
    try {
        target->OnMessage(message.msg, message.wParam, message.lParam);
    } catch (...) {
    }
    ScopedLock hold(registry.lock);
    registry.delivering = 0;
    registry.deliveringOn = std::thread::id();
    registry.delivered.notify_all();
    return true;
}

void DeliveryLoop() {
    Registry& registry = TheRegistry();
    for (;;) {
        Posted message{};
        bool window = false;
        GuiThreadRunner runner;
        std::function<bool()> isGuiThread;
        {
            std::unique_lock<BasicLock<std::mutex>> hold(registry.lock);
            registry.wake.wait(hold, [&]() NO_THREAD_SAFETY_ANALYSIS { return !registry.posted.empty(); });
            [&]() NO_THREAD_SAFETY_ANALYSIS {
                message = registry.posted.front();
                registry.posted.pop_front();
                // This lookup only chooses the thread. DeliverNow looks again, because the target
                // can be unregistered in between.
                auto it = registry.targets.find(message.handle);
                if (it != registry.targets.end() && it->second.window) {
                    window = true;
                    runner = registry.runner;
                    isGuiThread = registry.isGuiThread;
                }
            }();
        }
        bool done = false;
        if (window && runner && isGuiThread)
            runner([&] { done = DeliverNow(registry, message); });
        else
            done = DeliverNow(registry, message);
        // Reached without the lock, so the release function may itself call into the registry.
        if (!done && message.release)
            message.release(message.msg, message.wParam, message.lParam);
    }
}

}  // namespace

BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam, PostedMessageRelease release) {
    if (!handle)
        return FALSE;
    Registry& registry = TheRegistry();
    ScopedLock hold(registry.lock);
    std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
    if (!registry.targets.count(key))
        return FALSE;
    // Started by the first post. The flag is set only after the thread exists, so a failed start
    // is tried again by the next post. The new thread waits for the lock held here.
    if (!registry.deliveryThread) {
        try {
            std::thread(DeliveryLoop).detach();  // lives to the end of the process, as the registry
        } catch (...) {
            return FALSE;
        }
        registry.deliveryThread = true;
    }
    registry.posted.push_back(Posted{key, msg, wParam, lParam, release});
    registry.wake.notify_one();
    return TRUE;
}
