/*
 * Drives timers and sleeping coroutines by advancing a virtual clock, so no test waits in real
 * time. A timer needs a live handle to fire, and one advance can fire several timers, each at its
 * own time.
 */
#include "app/state/BackgroundTasks.h"
#include "app/state/ManualScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace pallinor {
namespace {

using std::chrono::seconds;

QCoro::Task<> sleepTwice(ManualScheduler& scheduler, std::vector<double>& wakeTimes) {
    auto first = scheduler.sleep(seconds(2));
    co_await first;
    wakeTimes.push_back(scheduler.now().timeIntervalSinceReferenceDate());
    auto second = scheduler.sleep(seconds(3));
    co_await second;
    wakeTimes.push_back(scheduler.now().timeIntervalSinceReferenceDate());
}

TEST(ManualSchedulerTest, FiresDueTimersInTimeOrderWhileTheClockAdvances) {
    ManualScheduler scheduler(Date::sinceReferenceDate(100));
    std::vector<std::string> fired;
    const ScheduledTimer repeating = scheduler.scheduleRepeating(seconds(2), [&] { fired.push_back("tick"); });
    const ScheduledTimer once = scheduler.scheduleOnce(seconds(3), [&] { fired.push_back("once"); });
    const ScheduledTimer dropped = scheduler.scheduleOnce(seconds(1), [&] { fired.push_back("cancelled"); });
    dropped.cancel();

    scheduler.advance(seconds(5));
    // Due at 102, 103 and 104: the 2-second repeat fires on both sides of the 3-second one-shot,
    // and the clock then goes on to 105.
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "once", "tick"}));
    EXPECT_DOUBLE_EQ(scheduler.now().timeIntervalSinceReferenceDate(), 105);

    repeating.cancel();
    scheduler.advance(seconds(10));
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST(ManualSchedulerTest, DroppingTheLastHandleEndsTheTimer) {
    ManualScheduler scheduler;
    int fired = 0;
    // The returned handle is a temporary, destroyed at the end of this statement before the clock
    // moves.
    scheduler.scheduleRepeating(seconds(1), [&] { ++fired; });
    scheduler.advance(seconds(3));
    EXPECT_EQ(fired, 0);
}

TEST(ManualSchedulerTest, ASleepingCoroutineWakesAtVirtualTime) {
    ManualScheduler scheduler;
    std::vector<double> wakeTimes;
    BackgroundTasks tasks;
    tasks.start(sleepTwice(scheduler, wakeTimes));
    EXPECT_EQ(tasks.runningCount(), 1);

    scheduler.advance(seconds(1));
    EXPECT_TRUE(wakeTimes.empty());
    scheduler.advance(seconds(10));
    // The second sleep starts inside the advance from 1 to 11 and counts from the wake at 2, not
    // from 11, so it ends at 5.
    EXPECT_EQ(wakeTimes, (std::vector<double>{2, 5}));
    EXPECT_EQ(tasks.runningCount(), 0);
}

} // namespace
} // namespace pallinor
