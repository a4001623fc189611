/*
 * Checks the timer scheduler alone and then the frame handler that uses it to run timer dealers,
 * on a clock that moves when a test sets it, so minutes and days pass without waiting. The
 * start-up message at 0 arms timer 1001; its event at 5000 starts the dealers, so the dealers' due
 * times count from 5000. A due dealer runs its act instances through the recording service, whose
 * calls show which dealer fired. Background tasks go to a recording application, which the update
 * check tests read.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "FrameTestSupport.h"

namespace {

TEST(OXTimerSchedulerTest, FiresOnTheClockOnceForMissedPeriods) {
    int64_t now = 0;
    std::vector<std::pair<int64_t, UINT>> events;
    // The callback needs the scheduler that is still being constructed, so it captures this
    // pointer by reference; it must be set before the first event fires.
    COXTimerScheduler* self = nullptr;
    COXTimerScheduler timers([&](UINT id) {
        events.push_back({now, id});
        // Set and kill inside an event count at once.
        if (id == 2) {
            self->KillTimer(3);
            self->SetTimer(4, 10);
        }
    });
    self = &timers;
    // Set before the first SetTimer, because a due time is the clock's value at that call plus the
    // period.
    timers.SetClock([&] { return now; });
    EXPECT_EQ(timers.GetNextDue(), -1);
    timers.SetTimer(1, 100);
    timers.SetTimer(2, 250);
    timers.SetTimer(3, 250);
    EXPECT_EQ(timers.GetNextDue(), 100);
    EXPECT_EQ(timers.GetTimerInterval(1), 100);
    EXPECT_EQ(timers.GetTimerInterval(9), -1);

    now = 99;
    EXPECT_EQ(timers.FireDueTimers(), 0);
    now = 100;
    EXPECT_EQ(timers.FireDueTimers(), 1);
    // Three periods of timer 1 missed: one event, next due on the period grid after now.
    now = 460;
    // Timer 1, due since 200, moves on to 500. Timer 2, due at 250 like timer 3, runs first and
    // kills it, so there are two events and not three.
    EXPECT_EQ(timers.FireDueTimers(), 2);
    EXPECT_EQ(events, (std::vector<std::pair<int64_t, UINT>>{{100, 1}, {460, 1}, {460, 2}}));
    EXPECT_FALSE(timers.IsTimerSet(3));
    // Timer 4 was set inside the event at 460 with a period of 10, which puts it ahead of timer 1
    // at 500.
    EXPECT_EQ(timers.GetNextDue(), 470);
    now = 470;
    EXPECT_EQ(timers.FireDueTimers(), 1);
    EXPECT_EQ(events.back(), (std::pair<int64_t, UINT>{470, 4}));
    // Re-arming starts the period again: timer 1 was due at 500.
    timers.KillTimer(2);
    timers.KillTimer(4);
    timers.SetTimer(1, 100);
    // Set again at 470, timer 1 is due at 570; had it kept its old due time of 500, it would fire
    // here.
    now = 569;
    EXPECT_EQ(timers.FireDueTimers(), 0);
    now = 570;
    EXPECT_EQ(timers.FireDueTimers(), 1);
}

// Records the background tasks instead of running them.
class TaskRecordingApp : public COXAppBase {
public:
    // Tasks still running use m_lock and the task list, which are destroyed before the base class
    // destructor runs, so the wait has to happen here.
    ~TaskRecordingApp() override { WaitForXLongTasks(); }
    int DoHandleXLongTask(UINT type, const wchar_t* text1, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        tasks.push_back({type, CString(text1)});
        return 1;
    }
    std::vector<std::pair<UINT, CString>> Tasks() {
        // Waits before taking the lock: a task needs the same lock to record itself, so waiting
        // while holding it would never end.
        WaitForXLongTasks();
        std::lock_guard<std::mutex> lock(m_lock);
        return tasks;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<UINT, CString>> tasks;
};

class FrameTimersTest : public FrameFixture {
protected:
    std::unique_ptr<COXAppBase> MakeApp() override { return std::make_unique<TaskRecordingApp>(); }
    TaskRecordingApp& Recorder() { return static_cast<TaskRecordingApp&>(*app); }
    // The metadata list gets a plain pointer while dealers owns the object; each is allocated
    // separately, so growing the vector does not move it. The time goes to the start-up time for
    // timing type 1, otherwise to the interval.
    TestTimerDealer& AddDealer(int id, int timingType, const wchar_t* time, int unit, const wchar_t* ids) {
        auto& dealer = dealers.emplace_back(std::make_unique<TestTimerDealer>());
        dealer->id = id;
        dealer->timingType = timingType;
        (timingType == 1 ? dealer->startupTime : dealer->interval) = time;
        dealer->unit = unit;
        dealer->actInsIds = ids;
        metadata.timerDealers.Add(dealer.get());
        return *dealer;
    }
    // Handles the start-up message at 0 and lets the start-up timer fire at 5000.
    void StartUp() {
        frame->HandleFrameMessage(COXMainFrameHandler::kStartupMessage, 0, 0);
        ASSERT_EQ(AdvanceTo(5000), 1);
    }
    // The timer dealer ids that the chains received, in order.
    std::vector<CString> DealerIdsReceived() {
        std::vector<CString> ids;
        for (const auto& call : service.Calls())
            ids.push_back(call.context.GetValue(L"ARG_PAM_TIMERDEALERID"));
        return ids;
    }

    std::vector<std::unique_ptr<TestTimerDealer>> dealers;
};

TEST_F(FrameTimersTest, StartUpTimerFiresOnceAndStartsTheUpdateCheckWhenEnabled) {
    for (const wchar_t* enable : {L"1", L"0"}) {
        SCOPED_TRACE(CString(enable).ToUtf8().GetString());
        SetSys(L"ENABLEUPDATE", enable);
        // Both passes share one application, so the second compares with the count the first left
        // behind.
        size_t before = Recorder().Tasks().size();
        now = 0;
        frame->HandleFrameMessage(COXMainFrameHandler::kStartupMessage, 0, 0);
        EXPECT_EQ(AdvanceTo(4999), 0);
        EXPECT_EQ(AdvanceTo(5000), 1);
        EXPECT_FALSE(frame->GetTimerScheduler().IsTimerSet(1001));
        // A repeating timer would be due again at 10000, so no event up to 20000 shows that it was
        // removed.
        EXPECT_EQ(AdvanceTo(20000), 0);
        auto tasks = Recorder().Tasks();
        if (CString(enable) == L"1") {
            ASSERT_EQ(tasks.size(), before + 1);
            COXObject argument;
            argument.FromXML(tasks.back().second.GetString());
            EXPECT_EQ(tasks.back().first, 1u);
            EXPECT_EQ(argument.GetValue(L"PAM_NOTIFYMSG"), L"0");
        } else {
            EXPECT_EQ(tasks.size(), before);
        }
    }
    // The explicit check asks to be told.
    frame->ActInvoke(L"CallCheckAppVersionUpdated", L"");
    COXObject argument;
    argument.FromXML(Recorder().Tasks().back().second.GetString());
    EXPECT_EQ(argument.GetValue(L"PAM_NOTIFYMSG"), L"1");
}

TEST_F(FrameTimersTest, IntervalDealerKeepsItsPhaseRestartsAndStops) {
    AddActInst(12);
    app->SetAppRunTimeParam(L"MINUTES", L"5");
    app->SetAppRunTimeParam(L"ON", L"1");
    TestTimerDealer& dealer = AddDealer(21, 0, L"@MINUTES@", 1, L"12");
    dealer.enableControl = 1;
    dealer.enableExpress = L"@ON@ = 1";
    StartUp();
    // Five of unit 1, minutes, are 300000 ms; started at 5000, the first event is due at 305000
    // and the next at 605000.
    EXPECT_EQ(frame->GetTimerScheduler().GetTimerInterval(21), 300000);
    EXPECT_EQ(AdvanceTo(305000), 1);
    EXPECT_EQ(service.Calls().size(), 1u);

    struct Step {
        const char* name;
        const wchar_t* minutes;
        const wchar_t* on;
        int64_t reevaluateAt;
        int64_t nextDue;  // -1: stopped
    } steps[] = {
        {"same value keeps the phase", L"5", L"1", 450000, 605000},
        {"new value restarts", L"2", L"1", 500000, 620000},
        {"enable expression false stops", L"2", L"0", 550000, -1},
        {"enabled again starts", L"2", L"1", 700000, 820000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        app->SetAppRunTimeParam(L"MINUTES", step.minutes);
        app->SetAppRunTimeParam(L"ON", step.on);
        now = step.reevaluateAt;
        // Changing the parameters does not touch a running timer; this call evaluates the interval
        // and the enable expression again.
        frame->ActInvoke(L"CallResetAppTimerDealer", ContextDoc(COXObject()).GetString());
        EXPECT_EQ(frame->GetTimerScheduler().GetNextDue(), step.nextDue);
    }
    // A dealer whose expression turned false skips its event while its timer runs on.
    app->SetAppRunTimeParam(L"ON", L"0");
    size_t calls = service.Calls().size();
    // The parameter changed without a reset, so the timer still counts as one event, but the
    // expression is checked again at that moment and no act runs.
    EXPECT_EQ(AdvanceTo(820000), 1);
    EXPECT_EQ(service.Calls().size(), calls);
}

TEST_F(FrameTimersTest, StartUpDealersFireOnceAndBadUnitsAreSkipped) {
    AddActInst(12);
    AddActInst(13);
    // Unit 0 is seconds and 3 is days. Dealers 32 to 35 get no timer: a zero time, an unknown
    // unit, a time that is no number, and no act instances.
    AddDealer(31, 1, L"2", 0, L"12");
    AddDealer(32, 1, L"0", 0, L"12");
    AddDealer(33, 0, L"1", 4, L"12");
    AddDealer(34, 0, L"not a number +", 0, L"12");
    AddDealer(35, 0, L"3", 0, L"");
    AddDealer(36, 0, L"10", 0, L"13");
    AddDealer(37, 0, L"30", 3, L"13");
    StartUp();
    COXTimerScheduler& timers = frame->GetTimerScheduler();
    EXPECT_EQ(timers.GetTimerInterval(31), 2000);
    EXPECT_FALSE(timers.IsTimerSet(32));
    EXPECT_FALSE(timers.IsTimerSet(33));
    EXPECT_FALSE(timers.IsTimerSet(34));
    EXPECT_FALSE(timers.IsTimerSet(35));
    EXPECT_EQ(timers.GetTimerInterval(36), 10000);
    // Thirty days do not overflow the period.
    EXPECT_EQ(timers.GetTimerInterval(37), 2592000000LL);

    // Dealer 31 is due at 5000 + 2000 and then drops its timer, while dealer 36 repeats at 15000
    // and 25000.
    EXPECT_EQ(AdvanceTo(7000), 1);
    EXPECT_FALSE(timers.IsTimerSet(31));
    EXPECT_EQ(AdvanceTo(15000), 1);
    EXPECT_EQ(AdvanceTo(25000), 1);
    // Each chain receives its own dealer's id.
    EXPECT_EQ(DealerIdsReceived(), (std::vector<CString>{L"31", L"36", L"36"}));
}

TEST_F(FrameTimersTest, ClosingTheCellsRemovesTheDealerTimers) {
    AddActInst(12);
    AddDealer(36, 0, L"10", 0, L"12");
    AddDealer(31, 1, L"20", 0, L"12");
    app->SetAppRunTimeParam(L"APPDBCONNSTATUS", L"1");
    StartUp();
    EXPECT_TRUE(frame->GetTimerScheduler().IsTimerSet(36));
    frame->ActInvoke(L"CloseAllAppCells", L"");
    EXPECT_EQ(app->GetAppRunTimeParam(L"APPDBCONNSTATUS"), L"0");
    EXPECT_FALSE(frame->GetTimerScheduler().IsTimerSet(36));
    // The start-up dealer's timer still fires, without effect.
    EXPECT_EQ(AdvanceTo(25000), 1);
    EXPECT_TRUE(service.Calls().empty());
    EXPECT_EQ(view.calls, std::vector<CString>({L"tab 0", L"show 2", L"closeChildren 0"}));

    // Reloading needs the connection status.
    frame->ActInvoke(L"ReloadAllAppCells", L"");
    // With the status still 0 from the closing, the reload must not arm the start-up timer.
    EXPECT_FALSE(frame->GetTimerScheduler().IsTimerSet(1001));
    app->SetAppRunTimeParam(L"APPDBCONNSTATUS", L"1");
    frame->ActInvoke(L"ReloadAllAppCells", L"");
    EXPECT_EQ(frame->GetTimerScheduler().GetTimerInterval(1001), 5000);
}

}  // namespace
