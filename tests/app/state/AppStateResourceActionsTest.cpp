// Machine, network and volume actions of the container runtime against the fake `container`: the calls, the
// shared loading flag, the refresh after a success and the alert titles.
#include "FakeContainerStateTest.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

namespace pallinor::test {
namespace {

// One row drives both parameterized tests: `action` is run on the state, `command` is the full
// argument list the fake must have recorded, and the same list selects the command to fail when a
// fault is set.
struct ResourceActionRow {
    std::string name;
    std::function<QCoro::Task<>(AppState&)> action;
    std::vector<std::string> command; // what the fake is asked
    std::string failureTitle;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages,
// since it has no readable form for the `std::function` member.
void PrintTo(const ResourceActionRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateResourceActionTest : public FakeContainerStateTest,
                                   public ::testing::WithParamInterface<ResourceActionRow> {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        // The default network cannot be deleted: a second one can.
        changeState([](Json& model) {
            // A copy by value, so that appending to the same array cannot disturb it. Both the id
            // and the configured name are changed, which keeps the new entry from passing as the
            // first network under either.
            Json network = model["networks"][0];
            network["id"] = "frontend";
            network["configuration"]["name"] = "frontend";
            model["networks"].push_back(network);
        });
    }
};

TEST_P(AppStateResourceActionTest, ASuccessRefreshesThePageWithTheLoadingFlagAround) {
    QCoro::waitFor(GetParam().action(*state));
    // The whole argument list has to match one recorded call, so an extra or reordered argument
    // fails here.
    EXPECT_THAT(recordedCalls(), ::testing::Contains(GetParam().command));
    // The streamed message is evaluated only when the expectation fails, which is when an error
    // exists to be dereferenced.
    EXPECT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_FALSE(state->isLoading());
    // One change raises the flag and one lowers it; further changes are allowed.
    EXPECT_GE(changes[AppStateField::isLoading], 2);
}

TEST_P(AppStateResourceActionTest, AFailureAlertsWithoutRefreshingWhateverItsStatus) {
    for (const int exit : {1, 2, 3, 124}) {
        // The exit number is part of the message, so an alert left from the previous round cannot
        // pass: after exit 1, the round for exit 2 needs "Error: refused 2".
        setFaults(Json::array({fault(GetParam().command, exit, "Error: refused " + std::to_string(exit))}));
        QCoro::waitFor(GetParam().action(*state));
        ASSERT_TRUE(state->activeError()) << exit;
        EXPECT_EQ(state->activeError()->title, GetParam().failureTitle);
        EXPECT_EQ(state->activeError()->message, "Error: refused " + std::to_string(exit));
        EXPECT_FALSE(state->isLoading());
    }
    // Checked after all four rounds, so a refresh in any of them would show.
    EXPECT_FALSE(state->lastRefreshDate());
    // The container runtime stays available: an action's failure is only an alert.
    EXPECT_FALSE(state->containerNavigationRestricted());
}

// Starting a machine is expected as a `machine run` of the command `true`. The network row deletes
// "frontend", the copy that SetUp adds.
const ResourceActionRow resourceActionRows[] = {
    {"delete_machine",
     [](AppState& state) { return state.deleteMachine("dev"); },
     {"machine", "delete", "dev"},
     "Machine Deletion Failed"},
    {"start_machine",
     [](AppState& state) { return state.startMachine("dev"); },
     {"machine", "run", "--name", "dev", "--", "true"},
     "Machine Start Failed"},
    {"stop_machine",
     [](AppState& state) { return state.stopMachine("dev"); },
     {"machine", "stop", "dev"},
     "Machine Stop Failed"},
    {"delete_network",
     [](AppState& state) { return state.deleteNetwork("frontend"); },
     {"network", "delete", "frontend"},
     "Network Deletion Failed"},
    {"delete_volume",
     [](AppState& state) { return state.deleteVolume("data"); },
     {"volume", "rm", "data"},
     "Volume Deletion Failed"},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateResourceActionTest, ::testing::ValuesIn(resourceActionRows), CaseName());

TEST_F(FakeContainerStateTest, MachineSettingsAreReadWithoutTheLoadingFlag) {
    const std::optional<ContainerMachineSettings> settings = QCoro::waitFor(state->fetchMachineSettings("dev"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->cpus, "4");
    EXPECT_EQ(changes[AppStateField::isLoading], 0);
    EXPECT_FALSE(state->lastRefreshDate());

    // A failed read returns an empty optional and raises an alert, still without touching the
    // loading flag.
    const std::optional<ContainerMachineSettings> missing = QCoro::waitFor(state->fetchMachineSettings("absent"));
    EXPECT_FALSE(missing);
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Machine Settings Failed");
    EXPECT_EQ(changes[AppStateField::isLoading], 0);
}

TEST_F(FakeContainerStateTest, StoringMachineSettingsAnswersAfterTheRefresh) {
    ContainerMachineSettings settings;
    settings.cpus = "2";
    settings.memory = "2G";
    // `waitFor` runs the event loop until the task ends, so the refresh date checked next must
    // have been set before the answer came back.
    const bool stored = QCoro::waitFor(state->setMachineSettings("dev", settings));
    EXPECT_TRUE(stored);
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_FALSE(state->isLoading());
    // The settings above give only cpus and memory; `virtualization=false` comes from the
    // default-constructed struct and is sent all the same.
    EXPECT_THAT(callsOf("machine"),
                ::testing::Contains(::testing::ElementsAre("machine", "set", "--name", "dev", "cpus=2", "memory=2G",
                                                           "virtualization=false")));

    // The fault names just the first two words, yet it has to hit the longer `machine set --name
    // dev ...` command.
    setFaults(Json::array({fault({"machine", "set"}, 2, "Error: machine is running")}));
    const bool refused = QCoro::waitFor(state->setMachineSettings("dev", settings));
    EXPECT_FALSE(refused);
    EXPECT_EQ(state->activeError()->title, "Machine Settings Failed");
    EXPECT_EQ(state->activeError()->message, "Error: machine is running");
}

} // namespace
} // namespace pallinor::test
