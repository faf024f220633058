/*
 * Builds states under the UI-test fixtures and checks both what they show and that they stay
 * still. Each state comes from `makeFixtureState`, which sets the stored flag and moves the manual
 * clock before the state is made, so the tests can tell fixture values from stored ones. The first
 * tests read the fields of the three fixtures. The table at the end then runs refreshes, start-up
 * and timers against the diagnostics fixture, drains the state and expects no changed field and no
 * call recorded by the fake.
 */
#include "FakeContainerStateTest.h"

#include "app/container/ContainerCLI.h"
#include "support/CaseName.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

namespace pallinor::test {
namespace {

// A state made under a fixture, on the fake `container` (so any call that slips past a guard is recorded) and
// with the stored settings saying Get Started is on.
class AppStateFixturesTest : public FakeContainerStateTest {
protected:
    // The setting and the clock are changed before `remakeState`, so the new state is made with
    // both in place. Each call moves the clock another 42 seconds: three calls in one test give
    // 42, 84 and 126 seconds past the start, and a refresh date left from an earlier fixture would
    // not match.
    void makeFixtureState(UITestFixture fixture) {
        defaults->setBool("firstRunPreviewEnabled", true);
        scheduler->advance(std::chrono::seconds(42));
        AppStateDependencies dependencies = makeDependencies();
        dependencies.uiTestFixture = fixture;
        remakeState(dependencies);
    }
};

TEST_F(AppStateFixturesTest, EveryFixtureSetsTheCommonValuesAndStampsThePageLast) {
    for (const UITestFixture fixture :
         {UITestFixture::phase5bResources, UITestFixture::phase5cDiagnostics, UITestFixture::phase5dBuildAWSFiles}) {
        makeFixtureState(fixture);
        SCOPED_TRACE(std::string(rawValue(fixture)));
        // The stored flag is on, so a false here shows that the fixture's value wins in memory;
        // the next check shows that it is not written back.
        EXPECT_FALSE(state->firstRunPreviewEnabled());
        EXPECT_EQ(defaults->getBool("firstRunPreviewEnabled"), true) << "the stored value stays";
        EXPECT_TRUE(state->containerEnabled());
        EXPECT_TRUE(state->dockerEnabled());
        EXPECT_EQ(state->containerRuntimeLocation(), "/usr/bin/container");
        EXPECT_EQ(state->dockerRuntimeLocation(), "/usr/local/bin/docker");
        EXPECT_EQ(state->dockerSocketLocation(), "/tmp/pallinor-ui-test.sock");
        EXPECT_FALSE(state->containerNavigationRestricted());
        EXPECT_FALSE(state->dockerNavigationRestricted());
        EXPECT_TRUE(state->isContainerSystemRunning());
        EXPECT_EQ(state->dockerSystemStatus()->status, "running");
        // Nothing advances the clock between making the state and this line, so the stamp must
        // equal the current time exactly.
        EXPECT_EQ(state->lastRefreshDate(), scheduler->now());
        // The runtime location above is only a displayed value. The command line still points at
        // the fake, which is what makes the empty call record after the loop meaningful.
        EXPECT_EQ(ContainerCLI::containerRuntimePath(), fakeContainerPath()) << "the loaded command line stays";
        EXPECT_FALSE(state->firstRunPreviewState());
    }
    // Stands after the loop, so one check covers the states of all three fixtures.
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(AppStateFixturesTest, DiagnosticsOpenOnContainersWithOneSelectedRowAndItsHistory) {
    makeFixtureState(UITestFixture::phase5cDiagnostics);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    // The size checks with ASSERT stop the test before a later line reads an element or a value
    // that is not there.
    ASSERT_EQ(state->containers().size(), 1u);
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"diagnostics-container-0001"});
    // The `statistics_tick` case below relies on this interval when it advances the clock by 601
    // seconds.
    EXPECT_EQ(state->statsUpdateIntervalSeconds(), 600);
    EXPECT_EQ(state->logsOutput(), "fixture stdout line one\nfixture ERROR stdout line two\nfixture stdout line three");
    EXPECT_EQ(state->commandOutput(), "fixture command output line one\nfixture command output line two");
    ASSERT_TRUE(state->selectedBuildHistory());
    // A build's identifier joins the runtime and the image tag with `::`, so equal tags built by
    // `container` and by Docker would stay separate entries.
    EXPECT_EQ(state->selectedBuildHistory()->id, "container::example:latest");
    EXPECT_EQ(state->selectedBuildHistory()->output, "Step 1/1 : FROM scratch\nfixture container build output");
    // The fixture's dates are fixed and do not follow the manual clock: this build ends 100
    // seconds after the statistics sample checked below.
    EXPECT_EQ(state->selectedBuildHistory()->completedAt, Date::fromUnixSeconds(1752000100));
    EXPECT_EQ(state->buildHistories().size(), 2u);
    EXPECT_EQ(state->buildHistories().at("docker::docker-example:latest").invocation,
              "docker build -t docker-example:latest .");
    ASSERT_EQ(state->statsHistory().size(), 1u);
    EXPECT_EQ(state->statsHistory()[0].timestamp, Date::fromUnixSeconds(1752000000));
    EXPECT_EQ(state->dockerNetworkPlugins(), (std::vector<std::string>{"bridge", "overlay"}));
}

TEST_F(AppStateFixturesTest, ResourcesMakeTheirEnvironmentCurrentWithAKeyOnlyVariable) {
    makeFixtureState(UITestFixture::phase5bResources);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::env);
    ASSERT_EQ(state->environments().size(), 1u);
    // Compared with the identifier of the listed environment instead of a literal, so the check is
    // about the link between the two fields.
    EXPECT_EQ(state->currentEnvironmentID(), state->environments()[0].id);
    ASSERT_TRUE(state->currentEnvironment());
    EXPECT_EQ(state->currentEnvironment()->name, "fixture-env");
    const auto& variables = state->environments()[0].variables;
    ASSERT_EQ(variables.size(), 2u);
    // The list holds one variable of each sort, in this order: first one with a value, then one
    // that has only its key.
    EXPECT_FALSE(variables[0].isKeyOnly());
    EXPECT_EQ(variables[1].key, "INHERIT_PATH");
    EXPECT_TRUE(variables[1].isKeyOnly());
    EXPECT_EQ(state->machines().size(), 2u);
    EXPECT_EQ(state->dockerVolumes()[1].labelsDisplay, "purpose=builds");
    EXPECT_EQ(state->dockerVolumePlugins(), (std::vector<std::string>{"local", "nfs"}));
    EXPECT_EQ(state->networks()[1].ipv6Subnet, "fd00::/64");
}

TEST_F(AppStateFixturesTest, BuildAWSFilesShowTwoProfilesThatARefreshKeeps) {
    makeFixtureState(UITestFixture::phase5dBuildAWSFiles);
    EXPECT_EQ(state->selectedMenu(), SidebarItem::images);
    EXPECT_EQ(state->awsCLIVersion(), "aws-cli/2.15.0 Python/3.11.6 (fixture)");
    EXPECT_TRUE(state->awsCredentialProxyEnabled());
    EXPECT_EQ(state->awsCLIBinaryPath(), "/usr/local/bin/aws");
    ASSERT_EQ(state->awsProfiles().size(), 2u);
    EXPECT_EQ(state->awsProfiles()[1].type, AWSProfileType::sso);
    EXPECT_EQ(state->selectedAWSProfileName(), "fixture-assume-role");
    // There is no task to wait for here; the profiles and the selection are checked directly after
    // the call returns.
    state->awsOperations().refreshAWSProfiles();
    EXPECT_EQ(state->awsProfiles().size(), 2u);
    EXPECT_EQ(state->selectedAWSProfileName(), "fixture-assume-role");
    EXPECT_EQ(state->containers().size(), 2u);
    EXPECT_EQ(defaults->getString("awsCLIBinaryPath"), "") << "nothing is saved";
}

// Every case receives the manual clock, though only the two timer cases use it; the others leave
// the parameter unnamed.
struct GuardCase {
    std::string name;
    std::function<void(AppState&, ManualScheduler&)> run;
};

// Awaits start-up to its end before stopping, so the start-up checks have had their chance to call
// a runtime. The reference must outlive the task, which holds because the caller blocks in
// `waitFor`.
QCoro::Task<> started(AppState& state) {
    QCoro::Task<> start = state.start();
    co_await start;
    state.stop();
}

const std::vector<GuardCase> guardCases = {
    {"refresh",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.refreshCurrentMenu());
     }},
    {"forced_refresh",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.refreshCurrentMenu(true));
     }},
    {"start_up_checks",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(started(s));
     }},
    {"plug_ins",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.refreshDockerPlugins());
     }},
    {"docker_networks",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.fetchDockerNetworks());
     }},
    {"docker_volumes",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.fetchDockerVolumes());
     }},
    {"system_status",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.loadSystemStatus());
     }},
    {"docker_status",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.loadDockerSystemStatus());
     }},
    {"docker_events",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.refreshDockerSystemEvents());
     }},
    {"system_logs",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.refreshSystemLogs());
     }},
    {"logs",
     [](AppState& s, ManualScheduler&) {
         QCoro::waitFor(s.refreshLogs());
     }},
    {"aws_profiles",
     [](AppState& s, ManualScheduler&) {
         s.awsOperations().refreshAWSProfiles();
     }},
    {"page_timers",
     [](AppState& s, ManualScheduler& clock) {
         // All five page timers run while the clock is moved 30 seconds by hand, so no real time
         // passes. They are stopped before the test drains the state.
         s.startMachineAutoRefresh();
         s.startNetworkAutoRefresh();
         s.startVolumeAutoRefresh();
         s.startDockerNetworkAutoRefresh();
         s.startDockerVolumeAutoRefresh();
         clock.advance(std::chrono::seconds(30));
         s.stopPageAutoRefreshTimers();
     }},
    {"statistics_tick",
     [](AppState& s, ManualScheduler& clock) {
         s.startStatsAutoRefresh();
         // One second more than the 600-second interval of the diagnostics fixture, so a tick
         // falls due inside the step.
         clock.advance(std::chrono::seconds(601));
         s.stopStatsAutoRefresh();
     }},
};

class AppStateFixtureGuardTest : public AppStateFixturesTest, public ::testing::WithParamInterface<GuardCase> {};

// The cases run on the diagnostics fixture only. `changes` is not cleared here, so it has to be
// empty when `makeFixtureState` returns.
TEST_P(AppStateFixtureGuardTest, ChangesNoFieldAndCallsNoRuntime) {
    makeFixtureState(UITestFixture::phase5cDiagnostics);
    // A copy of the rows, so that a list replaced by equal-sized but different content is noticed
    // too.
    const std::vector<ImageRow> dockerImages = state->dockerImages();
    GetParam().run(*state, *scheduler);
    drain(*state);
    // The message is evaluated only when the check fails, so `begin()` is read only when there is
    // an entry; it names the first changed field.
    EXPECT_TRUE(changes.empty()) << fieldName(changes.begin()->first);
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(state->dockerImages(), dockerImages);
}

INSTANTIATE_TEST_SUITE_P(Table, AppStateFixtureGuardTest, ::testing::ValuesIn(guardCases), CaseName());

} // namespace
} // namespace pallinor::test
