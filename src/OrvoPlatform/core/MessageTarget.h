// Window messages without windows: objects that answer messages are registered under a handle
// made from a counter (never an address) and reached by SendMessage with that handle.
//
// SendMessage runs the target on the calling thread and answers its result. A target registered
// as a window runs on the GUI thread: when a GUI-thread runner is set and the caller is another
// thread, the call is handed to the runner and the caller waits for it. Handle 0, an unknown or
// an unregistered handle does nothing and answers 0. No lock is held while a target runs.
//
// PostMessage queues a message and returns at once. A plain target receives it on the one
// delivery thread of the process, a window on the GUI thread (through the runner), each in
// posting order. A message whose target is unregistered before its delivery is dropped, and its
// release function (when given) frees its payload. UnregisterMessageTarget returns only after a
// delivery in progress to that target has ended (unless called from within that delivery).
//
// Thread safety: every function may be called from any thread. A target unregisters itself before
// it is destroyed, and is not destroyed while a call to it runs.
#pragma once

#include <functional>

#include "OrvoPlatform/core/WinTypes.h"

class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// A new handle for the target (null target: 0). window: runs on the GUI thread.
HWND RegisterMessageTarget(IMessageTarget* target, bool window = false);
// Forgets the handle; unknown handles change nothing.
void UnregisterMessageTarget(HWND handle);
LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Release function of a posted payload: called with the message when it is dropped undelivered.
using PostedMessageRelease = void (*)(UINT msg, WPARAM wParam, LPARAM lParam);
// 1 when queued for a registered handle; 0 for handle 0 or an unknown handle (nothing queued, the
// caller keeps and frees its payload).
BOOL PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam, PostedMessageRelease release = nullptr);

// The GUI layer hands in how to run a call on its thread and wait for it, and whether the current
// thread is that thread; empty functions (the default) run every call on the caller's thread.
using GuiThreadRunner = std::function<void(const std::function<void()>&)>;
void SetGuiThreadRunner(GuiThreadRunner runner, std::function<bool()> isGuiThread);
