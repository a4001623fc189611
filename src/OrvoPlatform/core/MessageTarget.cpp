#include "OrvoPlatform/core/MessageTarget.h"

#include <mutex>
#include <unordered_map>

#include "OrvoPlatform/core/Sync.h"

namespace {

struct Entry {
    IMessageTarget* target;
    bool window;
};

struct Registry {
    BasicLock<std::mutex> lock;
    std::uintptr_t next GUARDED_BY(lock) = 0;
    std::unordered_map<std::uintptr_t, Entry> targets GUARDED_BY(lock);
    GuiThreadRunner runner GUARDED_BY(lock);
    std::function<bool()> isGuiThread GUARDED_BY(lock);
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // lives to the end of the process
    return *registry;
}

}  // namespace

HWND RegisterMessageTarget(IMessageTarget* target, bool window) {
    if (!target)
        return nullptr;
    Registry& registry = TheRegistry();
    ScopedLock hold(registry.lock);
    std::uintptr_t handle = ++registry.next;
    registry.targets[handle] = Entry{target, window};
    return reinterpret_cast<HWND>(handle);
}

void UnregisterMessageTarget(HWND handle) {
    Registry& registry = TheRegistry();
    ScopedLock hold(registry.lock);
    registry.targets.erase(reinterpret_cast<std::uintptr_t>(handle));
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
        entry = it->second;
        if (entry.window) {
            runner = registry.runner;
            isGuiThread = registry.isGuiThread;
        }
    }
    if (runner && isGuiThread && !isGuiThread()) {
        LRESULT result = 0;
        runner([&] { result = entry.target->OnMessage(msg, wParam, lParam); });
        return result;
    }
    return entry.target->OnMessage(msg, wParam, lParam);
}

void SetGuiThreadRunner(GuiThreadRunner runner, std::function<bool()> isGuiThread) {
    Registry& registry = TheRegistry();
    ScopedLock hold(registry.lock);
    registry.runner = std::move(runner);
    registry.isGuiThread = std::move(isGuiThread);
}
