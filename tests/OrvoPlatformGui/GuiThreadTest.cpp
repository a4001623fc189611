// The GUI thread: calls from workers run on it, waits end when cancelled or at exit, and the core's
// messages to windows reach it through the installed runner.
#include <atomic>
#include <future>
#include <thread>

#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "WxTestSupport.h"

namespace {

class GuiThreadTest : public WxTest {
protected:
    void TearDown() override { ResetGuiWaits(); }
};

TEST_F(GuiThreadTest, WorkerCallRunsOnTheGuiThreadWhileTheWorkerWaits) {
    EXPECT_TRUE(IsGuiThread());
    std::atomic<bool> ranOnGui{false};
    auto worker = std::async(std::launch::async, [&] {
        bool onGui = IsGuiThread();
        bool ran = RunOnGuiThreadAndWait([&] { ranOnGui = IsGuiThread(); });
        return !onGui && ran;
    });
    ASSERT_TRUE(
        PumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(worker.get());
    EXPECT_TRUE(ranOnGui);
}

TEST_F(GuiThreadTest, CancelledWaitAnswersFalseAndTheCallNeverRuns) {
    struct Row {
        const char* name;
        bool byFlag;  // else by CancelAllGuiWaits
    } rows[] = {{"cancel flag", true}, {"exit", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetGuiWaits();
        std::atomic<int> cancel{0};
        std::atomic<bool> ran{false};
        std::promise<bool> started;
        // The GUI thread does not handle events here, so the call stays queued until the wait ends.
        auto worker = std::async(std::launch::async, [&] {
            started.set_value(true);
            return RunOnGuiThreadAndWait([&] { ran = true; }, &cancel);
        });
        started.get_future().wait();
        if (row.byFlag)
            cancel = 1;
        else
            CancelAllGuiWaits();
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_FALSE(worker.get());
        PumpPending();
        EXPECT_FALSE(ran);
    }
}

TEST_F(GuiThreadTest, OnTheGuiThreadTheCallRunsAtOnce) {
    int calls = 0;
    EXPECT_TRUE(RunOnGuiThreadAndWait([&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

// A window target answers on the GUI thread when the runner is installed.
class ThreadRecorder : public IMessageTarget {
public:
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override {
        onGui = IsGuiThread();
        return msg + 1;
    }
    std::atomic<bool> onGui{false};
};

TEST_F(GuiThreadTest, SendMessageFromAWorkerReachesAWindowTargetOnTheGuiThread) {
    InstallGuiThreadRunner();
    ThreadRecorder target;
    HWND handle = RegisterMessageTarget(&target, true);
    auto worker = std::async(std::launch::async, [&] { return SendMessage(handle, 0x1500, 0, 0); });
    ASSERT_TRUE(
        PumpUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(worker.get(), 0x1501);
    EXPECT_TRUE(target.onGui);
    UnregisterMessageTarget(handle);
    UninstallGuiThreadRunner();
}

}  // namespace
