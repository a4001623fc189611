// The timer driver: one wxTimer armed one-shot for the scheduler's next due time, re-armed on
// every change, firing the due timers. The scheduler's clock is driven by hand; the wxTimer's own
// expiry is never waited for.
#include <functional>
#include <vector>

#include "OrvoAppLib/OXTimerScheduler.h"
#include "OrvoPlatform/gui/TimerDriver.h"
#include "WxTestSupport.h"

namespace {

class TimerDriverTest : public WxTest {};

TEST_F(TimerDriverTest, ArmsForTheNextDueTimeAndFiresDueTimers) {
    int64_t now = 1000;
    std::vector<UINT> fired;
    std::function<void(UINT)> onTimer;
    COXTimerScheduler scheduler([&](UINT id) {
        fired.push_back(id);
        if (onTimer)
            onTimer(id);
    });
    scheduler.SetClock([&] { return now; });
    {
        COXTimerDriver driver(scheduler);
        EXPECT_FALSE(driver.IsRunning()) << "nothing armed without timers";

        scheduler.SetTimer(1001, 5000);
        scheduler.SetTimer(7, 300);
        ASSERT_TRUE(driver.IsRunning());
        EXPECT_EQ(driver.GetInterval(), 300);
        EXPECT_TRUE(driver.IsOneShot());

        now += 300;
        driver.Notify();
        EXPECT_EQ(fired, (std::vector<UINT>{7}));
        EXPECT_EQ(driver.GetInterval(), 300) << "re-armed for timer 7's next period";

        scheduler.KillTimer(7);
        EXPECT_EQ(driver.GetInterval(), 4700);
        scheduler.KillTimer(1001);
        EXPECT_FALSE(driver.IsRunning());

        // A timer set by a callback while the driver fires counts once firing ends.
        scheduler.SetTimer(2, 10);
        now += 10;
        fired.clear();
        onTimer = [&](UINT id) {
            if (id == 2) {
                scheduler.KillTimer(2);
                scheduler.SetTimer(3, 40);
            }
        };
        driver.Notify();
        EXPECT_EQ(fired, (std::vector<UINT>{2}));
        ASSERT_TRUE(driver.IsRunning());
        EXPECT_EQ(driver.GetInterval(), 40);
    }
    // The driver is gone: its change notice went with it.
    scheduler.SetTimer(4, 100);
}

}  // namespace
