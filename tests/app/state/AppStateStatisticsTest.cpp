/*
 * Tests the loop that refreshes container statistics at an interval, with time split in two: the
 * loop sleeps on the manual scheduler, while the fake `container` runs as a real process in real
 * time. A test therefore moves the clock by hand and then turns the event loop until the refresh
 * it caused has ended. Refreshes are counted from the calls the fake has recorded, and their start
 * times are read from the timestamps in the statistics history.
 */
#include "AppStateTestSupport.h"

#include "support/FakeContainer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace pallinor::test {
namespace {

using namespace std::chrono_literals;

class AppStateStatisticsTest : public FakeContainerTest, public AppStateHarness {
protected:
    void SetUp() override {
        FakeContainerTest::SetUp();
        defaults->setBool("firstRunPreviewEnabled", false);
        // Stored before the state is made, so that the values are already there when it loads its
        // settings.
        defaults->setString("containerRuntimeLocation", fakeContainerPath());
        state = makeState();
        state->setSelectedMenu(SidebarItem::stats);
    }
    void TearDown() override {
        // Stopping comes before draining: a sleeping loop waits for a clock that nobody moves any
        // more, so the drain would not see it end. The check covers the test that deletes the
        // state itself.
        if (state) {
            state->stopStatsAutoRefresh();
            drain(*state);
        }
        state.reset();
        FakeContainerTest::TearDown();
    }

    // Moves the clock on and lets a refresh that falls due finish.
    void advance(std::chrono::milliseconds duration) {
        scheduler->advance(duration);
        // This limit is real time, unlike `duration`, because the fake's process does not follow
        // the manual clock. With a duration of zero the method just waits for a running refresh.
        const QDeadlineTimer deadline(10s);
        while (state->isLoading() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        ASSERT_FALSE(state->isLoading());
    }

    std::size_t statsCalls() const {
        std::size_t count = 0;
        for (const std::vector<std::string>& call : recordedCalls()) {
            // `&&` binds tighter than `?:`, so this adds 1 for a call whose first argument is
            // `stats`, and an empty call is never indexed.
            count += !call.empty() && call[0] == "stats" ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<AppState> state;
};

TEST_F(AppStateStatisticsTest, TheLoopRefreshesOneIntervalAfterItsStartAndThenEveryInterval) {
    state->startStatsAutoRefresh();
    // The second start must not add a second loop, hence the single pending timer.
    state->startStatsAutoRefresh();
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
    advance(4s);
    EXPECT_EQ(statsCalls(), 0u);
    advance(1s);
    EXPECT_EQ(statsCalls(), 1u);
    ASSERT_FALSE(state->statsHistory().empty());
    // The manual clock started at the reference date and has moved 4 s + 1 s, so the first refresh
    // is stamped 5.
    EXPECT_EQ(state->statsHistory().front().timestamp, Date::sinceReferenceDate(5));
    advance(5s);
    EXPECT_EQ(statsCalls(), 2u);
}

TEST_F(AppStateStatisticsTest, TheIntervalRunsFromOneRefreshStartToTheNextAndALongRefreshIsFollowedAtOnce) {
    // The first two statistics calls take long enough for the test to move the clock on while they run.
    const Json slowCall = {{"argvPrefix", {"stats"}}, {"delayMs", 1000}, {"once", true}};
    setFaults(Json::array({slowCall, slowCall}));
    // Waits until a call has been recorded, not until its refresh has ended as `advance` does.
    // That lets the test move the clock while the refresh is still running.
    const auto waitForStatsCalls = [this](std::size_t count) {
        const QDeadlineTimer deadline(10s);
        while (statsCalls() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_EQ(statsCalls(), count);
    };
    const auto lastStart = [this] {
        return state->statsHistory().back().timestamp.timeIntervalSinceReferenceDate();
    };
    state->startStatsAutoRefresh();
    scheduler->advance(5s);
    waitForStatsCalls(1);
    scheduler->advance(2s);
    advance(0s);
    // The clock stood at 7 s when the refresh ended, so a stamp of 5 shows that the start is what
    // gets recorded.
    EXPECT_EQ(lastStart(), 5);
    // From 7 s to 9.999 s. The next start is due at 5 + 5 = 10 s, which the following millisecond
    // reaches.
    advance(2999ms);
    EXPECT_EQ(statsCalls(), 1u) << "the next start is one interval after the last start, not after its end";

    scheduler->advance(1ms);
    waitForStatsCalls(2);
    // The second refresh started at 10 s and the clock now jumps to 17 s, past the start due at 15
    // s. That start is held back while the refresh runs.
    scheduler->advance(7s);
    EXPECT_EQ(statsCalls(), 2u) << "a second refresh beside the running one";
    // This refresh outlasted the interval: the next starts as soon as it ends, at 17 s, without waiting.
    waitForStatsCalls(3);
    advance(0s);
    EXPECT_EQ(lastStart(), 17);
    // The interval counts from the late start: 17 + 5 = 22 s, not from the missed 15 s.
    advance(4999ms);
    EXPECT_EQ(statsCalls(), 3u);
    advance(1ms);
    EXPECT_EQ(statsCalls(), 4u);
    EXPECT_EQ(lastStart(), 22);
}

TEST_F(AppStateStatisticsTest, AStoppedLoopEndsAtOnceAndNeverRefreshesAgain) {
    state->startStatsAutoRefresh();
    state->stopStatsAutoRefresh();
    // The drain succeeds although the clock has not moved, so stopping wakes the sleeping loop
    // instead of leaving it to its timer.
    drain(*state);
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
    advance(1h);
    EXPECT_EQ(statsCalls(), 0u);
    state->startStatsAutoRefresh();
    advance(5s);
    EXPECT_EQ(statsCalls(), 1u);
}

TEST_F(AppStateStatisticsTest, TheIntervalIsClampedAndRestartsOnlyARunningLoop) {
    // The interval is held between 5 and 600 seconds: 3 becomes 5 and 900 becomes 600.
    state->setStatsUpdateInterval(3);
    EXPECT_EQ(state->statsUpdateIntervalSeconds(), 5);
    state->setStatsUpdateInterval(900);
    EXPECT_EQ(state->statsUpdateIntervalSeconds(), 600);
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u) << "no loop runs, so none starts";

    state->setStatsUpdateInterval(5);
    state->startStatsAutoRefresh();
    advance(3s);
    state->setStatsUpdateInterval(10);
    // The clock goes from 3 s to 12 s, past the 5 s at which the old loop would have refreshed.
    // The new loop is due at 3 + 10 = 13 s.
    advance(9s);
    EXPECT_EQ(statsCalls(), 0u) << "the new loop's first refresh is one new interval after the change";
    advance(1s);
    EXPECT_EQ(statsCalls(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->backgroundTaskCounter()->running, 1) << "the old loop has ended";

    // The same value again does not start the loop over.
    advance(5s);
    // Set halfway through the interval. Had the loop started over, the next refresh would be 10 s
    // away instead of the 5 s that follow.
    state->setStatsUpdateInterval(10);
    advance(5s);
    EXPECT_EQ(statsCalls(), 2u);
}

TEST_F(AppStateStatisticsTest, EachMergeIsAnnouncedOnce) {
    int announced = 0;
    QObject::connect(state.get(), &AppState::changed,
                     [&](AppStateField field) { announced += field == AppStateField::statsHistory ? 1 : 0; });
    // Both snapshots go in with one call, so the signal is expected once per merge and not once
    // per snapshot.
    state->mergeStatsSnapshots({ContainerStatsSnapshot{.id = UUID::random(), .containerID = "a"},
                                ContainerStatsSnapshot{.id = UUID::random(), .containerID = "b"}});
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(state->statsHistory().size(), 2u);
}

TEST_F(AppStateStatisticsTest, ASleepingLoopEndsWhenTheStateGoes) {
    state->startStatsAutoRefresh();
    // Fetched while the state exists, since the drain below needs it afterwards. The clock is not
    // moved, so it is the deletion that must end the loop.
    const std::shared_ptr<BackgroundTasks::Counter> counter = state->backgroundTaskCounter();
    state.reset();
    ASSERT_TRUE(BackgroundTasks::drain(counter));
}

} // namespace
} // namespace pallinor::test
