// Container actions against the fake `container` command line: routing, busy marking, refreshes and the alert
// rules, exit status 1 against the others.
#include "FakeContainerStateTest.h"

#include "app/process/RealCLIProcessRunner.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Rows are marked as created by the container runtime, and the tests look for the resulting
// actions among the calls of the fake command line.
ContainerRow row(const std::string& id, const std::string& state) {
    return ContainerRow{.id = id, .state = state, .creatorCommand = ObjectCreatorCommand::container};
}

class AppStateContainerActionsTest : public FakeContainerStateTest {
protected:
    // A credential server bound to the container, as a launch leaves it.
    void grantCredentials(const std::string& containerID) {
        // The path to aws does not exist, which is enough here because the tests look only at the
        // manager's records. The two steps follow a launch: the server starts without a container,
        // and its record is then bound to one by id.
        const auto started = state->awsProxyManager().startHelper(
            "dev", "eu-west-1", AWSCLIResolver{"/nonexistent/aws", std::make_shared<RealCLIProcessRunner>()},
            AWSIdentity{"123456789012", "arn:aws:iam::123456789012:user/dev", std::nullopt});
        state->awsProxyManager().bind(started.record.id, containerID);
    }
};

// A row state and the command it should lead to. An empty verb also means no refresh and no busy
// marking.
struct PrimaryActionRow {
    std::string name;
    std::string state;
    std::optional<std::string> verb; // nothing: the row has no action
};

void PrintTo(const PrimaryActionRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStatePrimaryActionTest : public AppStateContainerActionsTest,
                                  public ::testing::WithParamInterface<PrimaryActionRow> {};

TEST_P(AppStatePrimaryActionTest, TheStateChoosesTheAction) {
    QCoro::waitFor(state->performPrimaryAction(row("web", GetParam().state)));
    if (GetParam().verb) {
        EXPECT_THAT(recordedCalls(), ::testing::Contains(std::vector<std::string>{*GetParam().verb, "web"}));
        EXPECT_TRUE(state->lastRefreshDate());
        // The set changes twice, once when the id is added and once when it is removed. A row
        // without an action must not touch it.
        EXPECT_EQ(changes[AppStateField::busyContainerIDs], 2);
    } else {
        EXPECT_TRUE(recordedCalls().empty());
        EXPECT_FALSE(state->lastRefreshDate());
        EXPECT_EQ(changes[AppStateField::busyContainerIDs], 0);
    }
    EXPECT_TRUE(state->busyContainerIDs().empty());
    EXPECT_FALSE(state->activeError());
}

// The two checks treat blanks differently. " Exited\n" still starts, so blanks and capitals are
// ignored there, while " running" with a leading blank gets no action although "Running" stops.
const PrimaryActionRow primaryActionRows[] = {
    {"running_in_capitals_stops", "Running", "stop"}, {"padded_exited_starts", " Exited\n", "start"},
    {"created_starts", "created", "start"},           {"padded_running_has_no_action", " running", std::nullopt},
    {"paused_has_no_action", "paused", std::nullopt}, {"empty_state_has_no_action", "", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStatePrimaryActionTest, ::testing::ValuesIn(primaryActionRows), CaseName());

// Shared by the stop and delete tests: status 1 is only logged, while the other statuses raise an
// alert.
struct ExitStatusRow {
    std::string name;
    int exit;
    bool alerts;
};

void PrintTo(const ExitStatusRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateActionExitStatusTest : public AppStateContainerActionsTest,
                                     public ::testing::WithParamInterface<ExitStatusRow> {};

TEST_P(AppStateActionExitStatusTest, OnlyExitStatusOneStaysSilent) {
    setFaults(Json::array({fault({"stop"}, GetParam().exit, "Error: stop refused\n")}));
    grantCredentials("web");
    // The printed output is captured because a suppressed failure leaves no alert, so the log line
    // is its one visible trace.
    const std::string printed =
        printedDuring([&] { QCoro::waitFor(state->performPrimaryAction(row("web", "running"))); });
    EXPECT_EQ(state->activeError().has_value(), GetParam().alerts);
    if (GetParam().alerts) {
        EXPECT_EQ(state->activeError()->title, "Container Action Failed");
        // The newline at the end of the command's error text does not reach the alert.
        EXPECT_EQ(state->activeError()->message, "Error: stop refused");
        EXPECT_THAT(printed, Not(HasSubstr("suppressed")));
    } else {
        EXPECT_THAT(printed, HasSubstr("[AppState] Container Action suppressed: web: Error: stop refused\n"));
    }
    // A single action that fails does not refresh the lists, unlike the batches further down.
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_TRUE(state->busyContainerIDs().empty());
    // A stop that failed leaves the credential server running.
    EXPECT_EQ(state->awsProxyManager().records().size(), 1u);
}

const ExitStatusRow exitStatusRows[] = {
    {"exit_1", 1, false},
    {"exit_2", 2, true},
    {"exit_3", 3, true},
    {"timed_out_124", 124, true},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateActionExitStatusTest, ::testing::ValuesIn(exitStatusRows), CaseName());

TEST_F(AppStateContainerActionsTest, ASuccessfulStopEndsTheContainersCredentialServers) {
    grantCredentials("web");
    grantCredentials("job");
    QCoro::waitFor(state->performPrimaryAction(row("web", "running")));
    // Two servers were running and just the one bound to "web" may end, so the remaining record
    // must be that of "job".
    ASSERT_EQ(state->awsProxyManager().records().size(), 1u);
    EXPECT_EQ(state->awsProxyManager().records().front().containerID, "job");
}

TEST_F(AppStateContainerActionsTest, TheStateMayGoWhileAnActionRuns) {
    // The delay of 200 ms keeps the stop running while the state is destroyed on the lines below.
    setFaults(Json::array({{{"argvPrefix", {"stop"}}, {"delayMs", 200}, {"exit", 0}}}));
    grantCredentials("web");
    QCoro::Task<> action = state->performPrimaryAction(row("web", "running"));
    state.reset();
    // The task outlives the state, so the rest of the coroutine runs after the state is gone and
    // must finish without it.
    QCoro::waitFor(action);
}

TEST_F(AppStateContainerActionsTest, ABatchWithAnExitOneFailureAlertsNothingAndLogsEachFailure) {
    // The row "d" is selected but already stopped, so the batch has to pass over it.
    state->setContainers({row("a", "running"), row("b", "running"), row("c", "running"), row("d", "stopped")});
    state->setSelectedContainerIDs({"a", "b", "c", "d"});
    setFaults(
        Json::array({fault({"stop", "a"}, 0), fault({"stop", "b"}, 2, "b broke"), fault({"stop", "c"}, 1, "c gone")}));
    const std::string printed = printedDuring([&] { QCoro::waitFor(state->stopSelectedContainers()); });
    // One failure with status 1 silences the alert for the whole batch. Here "c" returned 1, so
    // the status 2 of "b" is not shown either, and both are logged instead.
    EXPECT_FALSE(state->activeError());
    EXPECT_THAT(printed, HasSubstr("[AppState] Stop Selected suppressed: b: b broke\n"));
    EXPECT_THAT(printed, HasSubstr("[AppState] Stop Selected suppressed: c: c gone\n"));
    // Every running row was tried, in order, and the stopped one was left alone.
    EXPECT_EQ(callsOf("stop"), (std::vector<std::vector<std::string>>{{"stop", "a"}, {"stop", "b"}, {"stop", "c"}}));
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_TRUE(state->busyContainerIDs().empty());
    // The batch refreshes even though two of its three stops failed.
    EXPECT_TRUE(state->lastRefreshDate());
}

TEST_F(AppStateContainerActionsTest, ABatchWithOrdinaryFailuresAlertsTheirRows) {
    state->setContainers({row("a", "exited"), row("b", "stopped"), row("c", "created")});
    state->setSelectedContainerIDs({"a", "b", "c"});
    // None of the failures has status 1, so this batch does alert. The message lists the failed
    // row alone, and "c" is still tried after "b" has failed.
    setFaults(Json::array({fault({"start", "a"}, 0), fault({"start", "b"}, 2, "b broke"), fault({"start", "c"}, 0)}));
    QCoro::waitFor(state->startSelectedContainers());
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Start Selected Failed");
    EXPECT_EQ(state->activeError()->message, "b: b broke");
    EXPECT_EQ(callsOf("start").size(), 3u);
    EXPECT_TRUE(state->lastRefreshDate());
}

TEST_F(AppStateContainerActionsTest, ABatchWithNothingToDoDoesNothingAtAll) {
    state->setContainers({row("web", "running")});
    state->setSelectedContainerIDs({"web"});
    QCoro::waitFor(state->startSelectedContainers());
    // With no row that can be started, the batch returns before raising its flag, so there is
    // neither busy marking nor a refresh.
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 0);
    EXPECT_EQ(changes[AppStateField::busyContainerIDs], 0);
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(AppStateContainerActionsTest, DeletingTheSelectionRunsOneCommandAndEmptiesTheSelection) {
    state->setContainers({row("web", "running"), row("job", "stopped")});
    // "vanished" has no row. It is left out of the delete command, but it still disappears from
    // the selection.
    state->setSelectedContainerIDs({"web", "job", "vanished"});
    grantCredentials("job");
    QCoro::waitFor(state->deleteSelectedContainers());
    // A batch stop makes one call for each row; a delete passes all the ids to a single call.
    EXPECT_EQ(callsOf("delete"), (std::vector<std::vector<std::string>>{{"delete", "-f", "web", "job"}}));
    EXPECT_TRUE(state->selectedContainerIDs().empty());
    EXPECT_TRUE(state->awsProxyManager().records().empty());
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_TRUE(state->busyContainerIDs().empty());
    EXPECT_TRUE(state->lastRefreshDate());
}

TEST_F(AppStateContainerActionsTest, DeletingAnEmptySelectionStillRaisesTheFlagAndRefreshes) {
    QCoro::waitFor(state->deleteSelectedContainers());
    // Unlike a batch start with nothing to do, an empty delete raises and lowers the flag and then
    // refreshes.
    EXPECT_EQ(changes[AppStateField::isBatchActionRunning], 2);
    // Nothing deleted: the one call is the refresh's listing.
    EXPECT_THAT(recordedCalls(), ::testing::ElementsAre(::testing::ElementsAre("ls", "--all", "--format", "json")));
    EXPECT_TRUE(state->lastRefreshDate());
}

// Runs over the same exit statuses as the stop test. A failed delete differs in two ways: the
// selection is emptied and the lists are refreshed whatever the status.
TEST_P(AppStateActionExitStatusTest, AFailedDeleteAlertsUnlessExitOneAndEmptiesTheSelectionEither) {
    state->setContainers({row("web", "running")});
    state->setSelectedContainerIDs({"web"});
    setFaults(Json::array({fault({"delete"}, GetParam().exit, "Error: busy\n")}));
    const std::string printed = printedDuring([&] { QCoro::waitFor(state->deleteSelectedContainers()); });
    EXPECT_EQ(state->activeError().has_value(), GetParam().alerts);
    if (GetParam().alerts) {
        EXPECT_EQ(state->activeError()->title, "Delete Failed");
        // The command's own text, without its newline, follows a fixed prefix, which the alert for
        // a failed stop does not have.
        EXPECT_EQ(state->activeError()->message, "Delete failed: Error: busy");
    } else {
        EXPECT_THAT(printed, HasSubstr("[AppState] Delete suppressed: web: Error: busy\n"));
    }
    EXPECT_TRUE(state->selectedContainerIDs().empty());
    EXPECT_FALSE(state->isBatchActionRunning());
    EXPECT_TRUE(state->lastRefreshDate());
}

TEST_F(AppStateContainerActionsTest, PruneClosesItsDialogOnlyAfterASuccess) {
    state->setShowPruneStoppedDialog(true);
    setFaults(Json::array({fault({"prune"}, 2, "Error: prune refused")}));
    QCoro::waitFor(state->pruneStoppedContainers());
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Prune Stopped Containers Failed");
    EXPECT_EQ(state->activeError()->message, "Error: prune refused");
    // The dialog stays open after a failure, so the user can try again from it.
    EXPECT_TRUE(state->showPruneStoppedDialog());
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_FALSE(state->isBatchActionRunning());

    // The empty list replaces the earlier fault, so the second prune succeeds.
    setFaults(Json::array());
    QCoro::waitFor(state->pruneStoppedContainers());
    EXPECT_FALSE(state->showPruneStoppedDialog());
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_FALSE(state->isBatchActionRunning());
    // The record still holds the refused attempt, so the total is two.
    EXPECT_EQ(callsOf("prune").size(), 2u);
}

// Rebuilds the state with a save panel that notes each request and answers from "chosen", so that
// a test decides the outcome beforehand.
class AppStateExportTest : public AppStateContainerActionsTest {
protected:
    void SetUp() override {
        AppStateContainerActionsTest::SetUp();
        AppStateDependencies dependencies = makeDependencies();
        dependencies.chooseSaveFile = [this](const SaveFileRequest& request, SaveFileAnswer answer) {
            requests.push_back(request);
            // The answer is given before the chooser returns, so no event loop is needed between
            // request and reply.
            answer(chosen);
        };
        remakeState(dependencies);
        // The row is set after remakeState because it has to be in the new state; the earlier one
        // is no longer used.
        state->setContainers({row("web", "running")});
    }

    std::vector<SaveFileRequest> requests;
    // Empty stands for a cancelled panel, and a path for the place the user picked.
    std::optional<std::string> chosen;
};

TEST_F(AppStateExportTest, TheSavePanelProposesTheIdentifierAndACancelChangesNothing) {
    QCoro::waitFor(state->exportContainer("web"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Export Container");
    EXPECT_EQ(requests[0].message, "Choose a location and filename for the exported container");
    // The proposed name is the container's id with ".tar" added.
    EXPECT_EQ(requests[0].proposedFileName, "web.tar");
    EXPECT_FALSE(state->activeError());
    EXPECT_TRUE(recordedCalls().empty());

    // No row, no panel.
    QCoro::waitFor(state->exportContainer("unknown"));
    // The count is still 1, so an unknown id does not even open the panel.
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(AppStateExportTest, TheOutcomeIsAnAlertEitherWay) {
    chosen = (folder.path() / "web.tar").string();
    QCoro::waitFor(state->exportContainer("web"));
    EXPECT_EQ(callsOf("export"), (std::vector<std::vector<std::string>>{{"export", "-o", *chosen, "web"}}));
    // Success is reported through activeError as well, so a set value does not by itself mean
    // failure; the title tells the two apart.
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Export Successful");
    EXPECT_EQ(state->activeError()->message, "Container exported to " + *chosen);
    EXPECT_TRUE(state->busyContainerIDs().empty());

    // Exit status 1 is no exception here.
    setFaults(Json::array({fault({"export"}, 1, "Error: no space")}));
    QCoro::waitFor(state->exportContainer("web"));
    // The same status 1 that stays silent for stop and delete raises an alert here, and replaces
    // the success message of the first export.
    EXPECT_EQ(state->activeError()->title, "Export Failed");
    EXPECT_EQ(state->activeError()->message, "Error: no space");
    // Neither the successful export nor the failed one refreshes the lists.
    EXPECT_FALSE(state->lastRefreshDate());
}

TEST_F(AppStateContainerActionsTest, WithoutASavePanelAnExportIsCancelled) {
    state->setContainers({row("web", "running")});
    // This fixture installs no chooser, and the export ends as a cancelled one does: no command
    // and no alert.
    QCoro::waitFor(state->exportContainer("web"));
    EXPECT_FALSE(state->activeError());
    EXPECT_TRUE(recordedCalls().empty());
}

} // namespace
} // namespace pallinor::test
