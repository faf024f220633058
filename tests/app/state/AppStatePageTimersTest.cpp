// The five page timers on the manual scheduler: one timer however often a page starts it, a forced refresh every
// 10 seconds, none under a UI-test fixture, and none left once the page or the state goes.
#include "AppStateTestSupport.h"

#include "support/CaseName.h"
#include "support/FakeContainer.h"

#include <chrono>

namespace pallinor::test {
namespace {

using namespace std::chrono_literals;

// A row ties one page's start and stop methods to the getter of the timer they control, so the
// same test bodies run against each page through member pointers. The getter is declared in
// AppStateFields, while the two methods belong to AppState.
struct PageTimerRow {
    std::string name;
    void (AppState::*start)();
    void (AppState::*stop)();
    const std::optional<ScheduledTimer>& (AppStateFields::*timer)() const;
};

// googletest finds this overload by the row's namespace and prints the name in failure messages
// instead of the raw bytes of the member pointers.
void PrintTo(const PageTimerRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStatePageTimersTest : public FakeContainerTest,
                               public AppStateHarness,
                               public ::testing::WithParamInterface<PageTimerRow> {
protected:
    // The fake `container` as the one runtime: a refresh of the Containers page lists it and records its time.
    void SetUp() override {
        FakeContainerTest::SetUp();
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("dockerEnabled", false);
        defaults->setString("containerRuntimeLocation", fakeContainerPath());
    }

    // The inner parentheses are required, because a call binds tighter than `.*`.
    void start(AppState& state) const { (state.*GetParam().start)(); }
    void stop(AppState& state) const { (state.*GetParam().stop)(); }
    const std::optional<ScheduledTimer>& timer(const AppState& state) const { return (state.*GetParam().timer)(); }
};

TEST_P(AppStatePageTimersTest, StartingTwiceKeepsTheRunningTimer) {
    const auto state = makeState();
    start(*state);
    // This has to be a copy: timer() returns a reference to the state's own field, and comparing
    // that field with itself below would hold even after a second start had replaced the timer.
    const std::optional<ScheduledTimer> first = timer(*state);
    ASSERT_TRUE(first);
    scheduler->advance(5s);
    start(*state);
    EXPECT_EQ(timer(*state), first);
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);

    // The first timer's own schedule: 10 seconds after the first start, not after the second.
    scheduler->advance(4s);
    // The clock stands at 5 + 4 = 9 seconds. Draining first lets a refresh that was wrongly
    // started finish, so the missing date really means that none ran.
    drain(*state);
    EXPECT_FALSE(state->lastRefreshDate());
    // At 10 seconds the first timer is due. One made anew by the second start at 5 seconds would
    // be due at 15 and leave the date empty here.
    scheduler->advance(1s);
    drain(*state);
    EXPECT_TRUE(state->lastRefreshDate());
}

TEST_P(AppStatePageTimersTest, EveryFiringRefreshesEvenWhileABatchRuns) {
    const auto state = makeState();
    state->setIsBatchActionRunning(true);
    start(*state);
    for (int firing = 0; firing < 3; ++firing) {
        // Clearing the date makes each round prove its own refresh; otherwise the date from the
        // firing at 10 seconds would also satisfy the rounds at 20 and 30.
        state->setLastRefreshDate(std::nullopt);
        scheduler->advance(10s);
        drain(*state);
        EXPECT_TRUE(state->lastRefreshDate()) << firing;
    }
}

TEST_P(AppStatePageTimersTest, StoppingEndsTheTimerAndTheNextShowingMakesOneAgain) {
    const auto state = makeState();
    start(*state);
    stop(*state);
    // The state's handle and the scheduler's entry are checked separately, since dropping the
    // handle alone would leave a timer that still fires.
    EXPECT_FALSE(timer(*state));
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
    scheduler->advance(30s);
    drain(*state);
    EXPECT_FALSE(state->lastRefreshDate());

    start(*state);
    EXPECT_TRUE(timer(*state));
    EXPECT_EQ(scheduler->pendingTimerCount(), 1u);
}

TEST_P(AppStatePageTimersTest, AFixtureMakesNoTimer) {
    AppStateDependencies dependencies = makeDependencies();
    dependencies.uiTestFixture = UITestFixture::phase5bResources;
    AppState state(dependencies);
    start(state);
    EXPECT_FALSE(timer(state));
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
}

TEST_P(AppStatePageTimersTest, TheTimerGoesWithTheState) {
    auto state = makeState();
    start(*state);
    state.reset();
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
    // A callback left in the scheduler would run here against a destroyed state.
    scheduler->advance(10s);
}

const PageTimerRow pageTimerRows[] = {
    {"machines", &AppState::startMachineAutoRefresh, &AppState::stopMachineAutoRefresh,
     &AppStateFields::machineRefreshTimer},
    {"networks", &AppState::startNetworkAutoRefresh, &AppState::stopNetworkAutoRefresh,
     &AppStateFields::networkRefreshTimer},
    {"volumes", &AppState::startVolumeAutoRefresh, &AppState::stopVolumeAutoRefresh,
     &AppStateFields::volumeRefreshTimer},
    {"docker_networks", &AppState::startDockerNetworkAutoRefresh, &AppState::stopDockerNetworkAutoRefresh,
     &AppStateFields::dockerNetworkRefreshTimer},
    {"docker_volumes", &AppState::startDockerVolumeAutoRefresh, &AppState::stopDockerVolumeAutoRefresh,
     &AppStateFields::dockerVolumeRefreshTimer},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStatePageTimersTest, ::testing::ValuesIn(pageTimerRows), CaseName());

// This fixture takes no parameter, because its test needs the five timers side by side in one
// state. The clock is not advanced, so none of them fires.
class AppStateAllPageTimersTest : public AppStateTest {};

TEST_F(AppStateAllPageTimersTest, StoppingThePageTimersStopsAllFive) {
    const auto state = makeState();
    state->startMachineAutoRefresh();
    state->startNetworkAutoRefresh();
    state->startVolumeAutoRefresh();
    state->startDockerNetworkAutoRefresh();
    state->startDockerVolumeAutoRefresh();
    // Five pending entries show that the pages do not share a timer.
    EXPECT_EQ(scheduler->pendingTimerCount(), 5u);
    state->stopPageAutoRefreshTimers();
    EXPECT_EQ(scheduler->pendingTimerCount(), 0u);
    EXPECT_FALSE(state->machineRefreshTimer());
    EXPECT_FALSE(state->dockerVolumeRefreshTimer());
}

} // namespace
} // namespace pallinor::test
