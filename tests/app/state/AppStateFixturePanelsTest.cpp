// Under a UI-test fixture the panels open as usual but nothing is fetched, followed or run: the logs panel, the
// four command-panel operations and both system-page fetches change only the panel's own fields and keep the
// fixture's texts, and the fake `container` records no call.
#include "FakeContainerStateTest.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <set>

namespace pallinor::test {
namespace {

using Field = AppStateField;

// Both sets are upper bounds: the test fails on a changed field outside the row's set, but not
// when a listed field stays unchanged. A field that an operation newly writes under the fixture
// has to be added here.
const std::set<Field> logsPanelFields = {Field::showCommandPanel, Field::logsContainerID, Field::showLogsPanel};
const std::set<Field> commandPanelFields = {
    Field::showLogsPanel,     Field::showCommandPanel, Field::commandContainerID,     Field::commandText,
    Field::commandInvocation, Field::commandUsesTTY,   Field::commandUsesInteractive, Field::commandExitCode};

// `run` is a plain function pointer, so the lambdas in the table must stay without captures. An
// empty `allowed` means that a single changed field fails the row.
struct FixtureOperationRow {
    std::string name;
    QCoro::Task<> (*run)(AppState&);
    std::set<Field> allowed;
};

// GoogleTest finds this overload through the row's namespace and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const FixtureOperationRow& row, std::ostream* out) {
    *out << row.name;
}

// Gives the call the task signature that `run` needs. The task ends as soon as `showLogs` returns,
// so work it leaves behind is waited for by the drains in the test body.
QCoro::Task<> showLogs(AppState& state) {
    state.showLogs("diagnostics-container-0001");
    co_return;
}

class AppStateFixturePanelsTest : public FakeContainerStateTest,
                                  public ::testing::WithParamInterface<FixtureOperationRow> {
protected:
    // The state is made anew with the fixture first and filled afterwards, because values set
    // before `remakeState` would belong to the state it replaces.
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        AppStateDependencies dependencies = makeDependencies();
        dependencies.uiTestFixture = UITestFixture::phase5cDiagnostics;
        remakeState(dependencies);
        // The texts and the row the fixture shows.
        state->setContainers({ContainerRow{.id = "diagnostics-container-0001",
                                           .state = "running",
                                           .creatorCommand = ObjectCreatorCommand::container}});
        state->setLogsOutput("fixture stdout line one");
        state->setCommandOutput("fixture command output line one");
        state->setSystemLogsOutput("fixture system log line one");
        state->setDockerSystemEventsOutput("fixture-event container start web-dev");
        // With Follow on a shown log would be followed: under the fixture it is not.
        state->setFollowLogs(true);
        // Comes last so that the writes above do not count against the row; `followLogs`, for one,
        // is in neither set.
        changes.clear();
    }
};

TEST_P(AppStateFixturePanelsTest, OpensThePanelButFetchesAndRunsNothing) {
    // Copies taken before the run, so the later comparisons are with the old texts even if the
    // operation writes to the fields.
    const std::string logs = state->logsOutput();
    const std::string command = state->commandOutput();
    const std::string systemLogs = state->systemLogsOutput();
    const std::string events = state->dockerSystemEventsOutput();

    // The task is finished first, then the background work and the follow tasks are drained.
    // Checking earlier could miss a change or a call that arrives late.
    QCoro::waitFor(GetParam().run(*state));
    drain(*state);
    EXPECT_TRUE(BackgroundTasks::drain(state->followTaskCounter()));
    for (const auto& [field, count] : changes) {
        EXPECT_TRUE(GetParam().allowed.contains(field)) << "changed: " << fieldName(field);
    }
    EXPECT_EQ(state->logsOutput(), logs);
    EXPECT_EQ(state->commandOutput(), command);
    EXPECT_EQ(state->systemLogsOutput(), systemLogs);
    EXPECT_EQ(state->dockerSystemEventsOutput(), events);
    EXPECT_FALSE(state->isLoadingCommand());
    EXPECT_FALSE(state->activeError());
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_TRUE(runningPids().empty());
}

// The three refresh rows allow no field at all, so even a loading flag switched on and off again
// would fail them if it is recorded as a change.
const FixtureOperationRow fixtureOperationRows[] = {
    {"showLogs_followed", showLogs, logsPanelFields},
    {"runContainerCommand",
     [](AppState& state) { return state.runContainerCommand("diagnostics-container-0001", "ls /", false, true); },
     commandPanelFields},
    {"inspectContainer", [](AppState& state) { return state.inspectContainer("diagnostics-container-0001"); },
     commandPanelFields},
    {"runMachineCommand", [](AppState& state) { return state.runMachineCommand("dev", "uname -a", false, false); },
     commandPanelFields},
    {"inspectMachine", [](AppState& state) { return state.inspectMachine("dev"); }, commandPanelFields},
    {"refreshLogs", [](AppState& state) { return state.refreshLogs(); }, {}},
    {"refreshSystemLogs", [](AppState& state) { return state.refreshSystemLogs(); }, {}},
    {"refreshDockerSystemEvents", [](AppState& state) { return state.refreshDockerSystemEvents(); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateFixturePanelsTest, ::testing::ValuesIn(fixtureOperationRows), CaseName());

} // namespace
} // namespace pallinor::test
