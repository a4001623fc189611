// The GUI thread: asking whether the caller is on it, posting calls to it, and running a call on
// it while the caller waits.
//
// The GUI thread is wx's main thread. Posting needs a running wx application (wxTheApp); without
// one a post is dropped and answers false. A wait ends when the call has run, when its cancel flag
// becomes nonzero, or after CancelAllGuiWaits (the exit); a call that has not started by then
// never runs. A call that has already started is waited for to its end: a call that shows a window
// watches GuiWaitCancelled and closes it.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <atomic>
#include <functional>

bool IsGuiThread();
// Queues the call for the GUI thread's event loop; false when there is no wx application.
bool PostToGuiThread(std::function<void()> call);
// Runs the call on the GUI thread: at once on it, else through the event loop while the caller
// waits (checking cancel, when given, and the exit flag every 100 ms). True when the call ran.
bool RunOnGuiThreadAndWait(const std::function<void()>& call, const std::atomic<int>* cancel = nullptr);
// True when the cancel flag (may be null) is set or every wait is being cancelled.
bool GuiWaitCancelled(const std::atomic<int>* cancel);
// Ends every wait, now and later, as cancelled (the exit); ResetGuiWaits allows waits again.
void CancelAllGuiWaits();
void ResetGuiWaits();
// Installs RunOnGuiThreadAndWait and IsGuiThread as the message targets' GUI-thread runner
// (SetGuiThreadRunner); UninstallGuiThreadRunner clears it.
void InstallGuiThreadRunner();
void UninstallGuiThreadRunner();
