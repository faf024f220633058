/*
 * Drives AppState's page refresh against the fake `container` and checks what is left behind:
 * rows, selections, the refresh stamp, alerts, restriction flags and the commands sent. A test
 * first writes its defaults, then builds the state with makeStateWith, then calls refresh(), which
 * waits for the coroutine and for the work it started. Failures are injected between two
 * refreshes, so the lists are filled before a failure acts on them. The scheduler's clock is
 * advanced by hand, which lets a test tell a new stamp from an old one. The pages differ on
 * purpose in what a failed listing does, so the expectations of one page can't be carried over to
 * another.
 */
#include "AppStateTestSupport.h"

#include "app/docker/UnixHttpServer.h"
#include "support/CaseName.h"
#include "support/FakeContainer.h"

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Counts the announced changes of each field.
class ChangeCounter {
public:
    // Counting starts at construction, so a test makes its counter after the setup changes that it
    // does not want to see counted.
    explicit ChangeCounter(AppState& state) {
        QObject::connect(&state, &AppState::changed, [this](AppStateField field) { ++counts_[field]; });
    }
    // Looks up with find because the map's own operator[] would insert an entry and can't be used
    // on a const map. A field that was never announced counts as 0.
    int operator[](AppStateField field) const {
        const auto found = counts_.find(field);
        return found == counts_.end() ? 0 : found->second;
    }

private:
    std::map<AppStateField, int> counts_;
};

// The state on the Containers page with the fake `container` configured and Docker without a socket (restricted).
class AppStateRefreshTest : public FakeContainerTest, public AppStateHarness {
protected:
    // Leaves the state null: the backend mode and similar defaults have to be in place before the
    // AppState is constructed, so a test may still add its own before calling makeStateWith.
    void SetUp() override {
        FakeContainerTest::SetUp();
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("containerRuntimeLocation", fakeContainerPath());
    }
    // The state goes first, while the fake runtime and the folder set up by the base fixture are
    // still there.
    void TearDown() override {
        state.reset();
        FakeContainerTest::TearDown();
    }

    // The change edits the dependencies before they are moved into the state. It is tested first
    // because calling an empty std::function throws. A second call replaces the state of the
    // first.
    void makeStateWith(const std::function<void(AppStateDependencies&)>& change = {}) {
        AppStateDependencies dependencies = makeDependencies();
        if (change) {
            change(dependencies);
        }
        state = std::make_unique<AppState>(std::move(dependencies));
    }

    // Without the drain, work that the refresh left in the background could still change fields
    // while the test compares them.
    void refresh(bool force = false) {
        QCoro::waitFor(state->refreshCurrentMenu(force));
        drain(*state);
    }

    // The prefix is matched from the first argument, so {"ls"} hits the container listing but not
    // `image ls`. With "once" the fault is used up by a single call, and the next refresh succeeds
    // again without any cleanup.
    void failNext(const std::vector<std::string>& argvPrefix, int exitStatus) const {
        setFaults(Json::array({{{"argvPrefix", argvPrefix},
                                {"exit", exitStatus},
                                {"stderr", "Error: failed with " + std::to_string(exitStatus) + "\n"},
                                {"once", true}}}));
    }

    std::size_t callCount() const { return recordedCalls().size(); }

    std::unique_ptr<AppState> state;
};

TEST_F(AppStateRefreshTest, UnderAFixtureEvenAForcedRefreshTouchesNothing) {
    // Forced on purpose: force overrides the batch and busy checks, but not the fixture.
    makeStateWith(
        [](AppStateDependencies& dependencies) { dependencies.uiTestFixture = UITestFixture::phase5bResources; });
    const ChangeCounter changes(*state);
    refresh(true);
    // Calls the loader directly, so the fixture has to hold it back too, not just the page
    // refresh.
    QCoro::waitFor(state->fetchDockerNetworks());
    EXPECT_EQ(changes[AppStateField::isLoading], 0);
    EXPECT_EQ(changes[AppStateField::lastRefreshDate], 0) << "the fixture's stamp stays";
    EXPECT_EQ(callCount(), 0u);
}

TEST_F(AppStateRefreshTest, AnUnforcedRefreshWaitsForBatchesAndBusyContainersAForcedOneDoesNot) {
    makeStateWith();
    const ChangeCounter changes(*state);
    state->setIsBatchActionRunning(true);
    refresh();
    // Cleared before the busy container is set, so that each of the two refreshes is held back by
    // one reason alone.
    state->setIsBatchActionRunning(false);
    state->setBusyContainerIDs({"web"});
    refresh();
    EXPECT_EQ(changes[AppStateField::isLoading], 0);
    EXPECT_FALSE(state->lastRefreshDate());
    EXPECT_EQ(callCount(), 0u);

    // "web" is still busy here; force alone lets this refresh through.
    refresh(true);
    // Two changes make one refresh: the flag goes to true, then back to false.
    EXPECT_EQ(changes[AppStateField::isLoading], 2);
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(state->containers().size(), 2u);
}

// A switch of backend checks the new one, then refreshes the page once with force: the old backend's rows go even
// while a batch holds back every ordinary refresh. Choosing the mode in use starts nothing.
TEST_F(AppStateRefreshTest, ABackendSwitchChecksThenForcesOneRefreshOfThePage) {
    // Starting in api makes the later choice of externalBinary a real switch.
    defaults->setString("containerBackendMode", "api");
    makeStateWith();
    state->setContainers({containerRow("from-the-services")});
    // Stays set to the end of the test, so the listing recorded below can only come from a forced
    // refresh.
    state->setIsBatchActionRunning(true);
    const ChangeCounter changes(*state);
    state->setContainerBackendMode(ContainerBackendMode::externalBinary);
    drain(*state);

    const std::vector<std::vector<std::string>> calls = recordedCalls();
    const std::vector<std::string> listing{"ls", "--all", "--format", "json"};
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), std::vector<std::string>{"--version"}) << "the check comes first";
    EXPECT_EQ(calls.back(), listing) << "the refresh comes last";
    // The position checks alone would also pass with two listings; the count rules out a second
    // refresh.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), listing), 1);
    EXPECT_EQ(changes[AppStateField::isLoading], 2) << "one refresh, begun and ended";
    EXPECT_TRUE(state->containerVersion());
    std::vector<std::string> ids;
    for (const ContainerRow& row : state->containers()) {
        ids.push_back(row.id);
    }
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre("web", "job"));

    // The mode is already in use, so neither the calls nor the loading changes may grow beyond the
    // numbers taken above.
    state->setContainerBackendMode(ContainerBackendMode::externalBinary);
    drain(*state);
    EXPECT_EQ(callCount(), calls.size());
    EXPECT_EQ(changes[AppStateField::isLoading], 2);
}

TEST_F(AppStateRefreshTest, WithoutAPageTheContainersAreRefreshedStampedAndTheSelectionPruned) {
    makeStateWith();
    state->setSelectedMenu(std::nullopt);
    // "gone" is not in the fake's listing, so the refresh has to drop it and keep "web".
    state->setSelectedContainerIDs({"web", "gone"});
    // Moves the clock away from its starting value, so the stamp must have been taken during this
    // refresh.
    scheduler->advance(std::chrono::seconds(42));
    refresh();
    ASSERT_EQ(state->containers().size(), 2u);
    for (const ContainerRow& row : state->containers()) {
        EXPECT_EQ(row.creatorCommand, ObjectCreatorCommand::container) << row.id;
    }
    EXPECT_EQ(state->selectedContainerIDs(), IdentifierSet{"web"});
    EXPECT_EQ(state->lastRefreshDate(), scheduler->now());
    EXPECT_THAT(recordedCalls(), ElementsAre(ElementsAre("ls", "--all", "--format", "json")));
}

TEST_F(AppStateRefreshTest, BothRuntimesRestrictedEmptiesTheContainersWithoutAsking) {
    makeStateWith();
    // Restricts the second runtime; Docker is already restricted for want of a socket.
    state->setContainerNavigationEnabled(false);
    ASSERT_TRUE(state->dockerNavigationRestricted());
    // The restriction moved the page off; the test puts it back.
    state->setSelectedMenu(SidebarItem::containers);
    // Rows and selection are filled by hand, so that finding them empty is the work of the
    // refresh. The stamp is set even though no command ran.
    state->setContainers({ContainerRow{.id = "web"}});
    state->setDockerContainers({ContainerRow{.id = "d"}});
    state->setSelectedContainerIDs({"web", "d"});
    refresh();
    EXPECT_TRUE(state->containers().empty());
    EXPECT_TRUE(state->dockerContainers().empty());
    EXPECT_TRUE(state->selectedContainerIDs().empty());
    EXPECT_TRUE(state->lastRefreshDate());
    EXPECT_EQ(callCount(), 0u);
}

struct ListingFailureRow {
    std::string name;
    ContainerBackendMode mode;
    int exitStatus;
    // On the command line exit 1 marks the runtime unavailable and exit 2 does not; in api mode
    // exit 2 is enough.
    bool marksUnavailable;
};

class AppStateListingFailureTest : public AppStateRefreshTest,
                                   public ::testing::WithParamInterface<ListingFailureRow> {};

TEST_P(AppStateListingFailureTest, EmptiesTheContainersAndMarksTheRuntimeByTheRule) {
    // Written before makeStateWith, since the state judges a failure by its configured mode.
    defaults->setString("containerBackendMode", std::string(rawValue(GetParam().mode)));
    // The fake command line stands in for the services too, so both modes see the same failure.
    makeStateWith([](AppStateDependencies& dependencies) {
        // The requested mode is ignored here, yet the state still believes it is in the configured
        // one. That is why the same exit 2 gives different results in the two modes.
        dependencies.makeBackend = [](ContainerBackendMode) {
            return makeContainerBackend(ContainerBackendMode::externalBinary);
        };
    });
    refresh();
    ASSERT_EQ(state->containers().size(), 2u);
    failNext({"ls"}, GetParam().exitStatus);
    refresh();
    EXPECT_TRUE(state->containers().empty());
    EXPECT_EQ(state->containerNavigationRestricted(), GetParam().marksUnavailable);
    EXPECT_TRUE(state->lastRefreshDate());
    // A failed container listing is shown by the restriction at most, never by an alert, unlike
    // the machines page below.
    EXPECT_FALSE(state->activeError());
}

const ListingFailureRow listingFailureRows[] = {
    {"command_line_exit_2_stays_available", ContainerBackendMode::externalBinary, 2, false},
    {"command_line_exit_1_is_unavailable", ContainerBackendMode::externalBinary, 1, true},
    {"services_any_failure_is_unavailable", ContainerBackendMode::api, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateListingFailureTest, ::testing::ValuesIn(listingFailureRows), CaseName());

struct MachinesFailureRow {
    std::string name;
    int exitStatus;
    bool alerts;
};

class AppStateMachinesFailureTest : public AppStateRefreshTest,
                                    public ::testing::WithParamInterface<MachinesFailureRow> {};

// The opposite of the containers page: a failed listing leaves the old rows and the old stamp, and
// does not restrict the runtime even on exit 1.
TEST_P(AppStateMachinesFailureTest, KeepsTheRowsAndTheDateAndAlertsUnlessExitOne) {
    makeStateWith();
    state->setSelectedMenu(SidebarItem::machine);
    refresh(true);
    ASSERT_EQ(state->machines().size(), 1u);
    EXPECT_EQ(state->machines().front().creatorCommand, ObjectCreatorCommand::container);
    const std::optional<Date> refreshed = state->lastRefreshDate();
    // With the clock 10 seconds on, a stamp written by the failed refresh would differ from the
    // saved one.
    scheduler->advance(std::chrono::seconds(10));

    failNext({"machine", "ls"}, GetParam().exitStatus);
    refresh(true);
    EXPECT_EQ(state->machines().size(), 1u);
    EXPECT_EQ(state->lastRefreshDate(), refreshed);
    EXPECT_FALSE(state->isLoading());
    EXPECT_FALSE(state->containerNavigationRestricted());
    // An ASSERT, because the lines below dereference the optional and must not run when it is
    // empty.
    ASSERT_EQ(state->activeError().has_value(), GetParam().alerts);
    if (GetParam().alerts) {
        EXPECT_EQ(state->activeError()->title, "Command Failed");
        // The fake's stderr ends with a newline, which the alert's message no longer has.
        EXPECT_EQ(state->activeError()->message, "Error: failed with " + std::to_string(GetParam().exitStatus));
    }
}

// Status 124 is also what a timed-out command reports; here the fake simply exits with it, so the
// case needs no waiting.
const MachinesFailureRow machinesFailureRows[] = {
    {"exit_1_is_silent", 1, false},
    {"exit_3_alerts", 3, true},
    {"timed_out_alerts", 124, true},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateMachinesFailureTest, ::testing::ValuesIn(machinesFailureRows), CaseName());

TEST_F(AppStateRefreshTest, TheNetworkSelectionStaysOnlyWhileTheNetworkIsListed) {
    makeStateWith();
    state->setSelectedMenu(SidebarItem::network);
    state->setSelectedNetworkID("default");
    refresh(true);
    EXPECT_EQ(state->selectedNetworkID(), "default");
    ASSERT_EQ(state->networks().size(), 1u);
    // Nothing lists this network, so the selection is cleared altogether instead of moving to
    // another row.
    state->setSelectedNetworkID("vanished");
    refresh(true);
    EXPECT_FALSE(state->selectedNetworkID());
}

TEST_F(AppStateRefreshTest, PagesWithoutRuntimeDataClearOrStampTheDateWithoutAsking) {
    makeStateWith();
    state->setStatsHistory({ContainerStatsSnapshot{.containerID = "web"}});
    // With Docker lacking a socket, this leaves the stats page no runtime to ask.
    state->setContainerNavigationEnabled(false);
    state->setSelectedMenu(SidebarItem::stats);
    refresh(true);
    EXPECT_TRUE(state->statsHistory().empty()) << "an empty batch is still merged";
    EXPECT_TRUE(state->lastRefreshDate());

    for (const SidebarItem page : {SidebarItem::env, SidebarItem::preferences}) {
        // Set anew for each page, because the page before has just cleared it and the check would
        // otherwise prove nothing.
        state->setLastRefreshDate(Date::now());
        state->setSelectedMenu(page);
        refresh(true);
        EXPECT_FALSE(state->lastRefreshDate()) << static_cast<int>(page);
    }
    EXPECT_EQ(callCount(), 0u);

    // Docker's status and plug-in loaders run while Docker is restricted: the plug-in load reports the missing
    // socket.
    state->setSelectedMenu(SidebarItem::dockerSystem);
    refresh(true);
    EXPECT_EQ(state->dockerPluginLoadError(),
              "Docker socket location is not configured. Set it in Preferences > Docker Socket Location.");
}

TEST_F(AppStateRefreshTest, OrphanedBuildLogsGoOnlyAfterASuccessfulListingAndOnlyTheVanishedImages) {
    makeStateWith();
    state->setSelectedMenu(SidebarItem::images);
    refresh(true);
    ASSERT_GE(state->images().size(), 2u);
    const std::string kept = state->images().front().id;
    const fs::path dockerfile = folder.path() / "Dockerfile";
    writeFile(dockerfile, "FROM scratch\n");
    // Opened over the folder that the state cleans, so deletions made by the refresh show up here.
    ImageBuildLogs logs(folder.path() / "build-logs");
    for (const std::string& id : {kept, std::string("sha256:gone")}) {
        logs.saveBuildLog(id, ObjectCreatorCommand::container, dockerfile.string(), "built");
    }
    // Docker's images were not listed (it is restricted): its logs stay.
    logs.saveBuildLog("sha256:gone", ObjectCreatorCommand::docker, dockerfile.string(), "built");

    // A failed listing leaves no images, which would make every saved log look orphaned. The logs
    // must therefore survive it.
    failNext({"image", "ls"}, 2);
    refresh(true);
    EXPECT_TRUE(state->images().empty());
    EXPECT_TRUE(logs.hasSavedLogs("sha256:gone", ObjectCreatorCommand::container));

    // The fault is used up, so this listing succeeds: the log of the vanished image goes, the
    // listed image's log stays, and Docker's log with the same id stays as well.
    refresh(true);
    EXPECT_TRUE(logs.hasSavedLogs(kept, ObjectCreatorCommand::container));
    EXPECT_FALSE(logs.hasSavedLogs("sha256:gone", ObjectCreatorCommand::container));
    EXPECT_TRUE(logs.hasSavedLogs("sha256:gone", ObjectCreatorCommand::docker));
}

TEST_F(AppStateRefreshTest, TheImageRunPanelStaysOpenOnlyForOneSelectedImage) {
    makeStateWith();
    state->setSelectedMenu(SidebarItem::images);
    refresh(true);
    ASSERT_GE(state->images().size(), 2u);
    const std::string first = state->images()[0].id;
    // Two ids are selected but one is not listed. The panel stays open because the selection is
    // pruned to one before it is counted.
    state->setSelectedImageIDs({first, "vanished"});
    state->setShowImageRunPanel(true);
    refresh(true);
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{first});
    EXPECT_TRUE(state->showImageRunPanel());
    // Both images are listed, so two remain selected after pruning and the panel closes.
    state->setSelectedImageIDs({first, state->images()[1].id});
    refresh(true);
    EXPECT_FALSE(state->showImageRunPanel());
}

// A Docker Engine whose networks reply the test switches.
class AppStateDockerListTest : public AppStateRefreshTest {
protected:
    void SetUp() override {
        AppStateRefreshTest::SetUp();
        // The socket has to be configured before the state is made, and the engine already exists
        // because members are constructed before SetUp runs.
        defaults->setString("dockerSocketLocation", engine.socketPath());
        makeStateWith();
        state->setSelectedMenu(SidebarItem::dockerNetwork);
    }

    // Declared before the engine, whose handler reads it, so it is constructed earlier and
    // destroyed later. It is atomic so that the test can switch it while the server is answering.
    std::atomic<bool> failing{false};
    // The same reply goes to every request, whatever its path.
    UnixHttpServer engine{(folder.path() / "engine.sock").string(), [this](const UnixHttpServer::Request&) {
                              return failing ? UnixHttpServer::reply(500, R"({"message":"daemon broke"})")
                                             : UnixHttpServer::reply(
                                                   200, R"([{"Id":"n1","Name":"bridge","Driver":"bridge"}])");
                          }};
};

TEST_F(AppStateDockerListTest, AFailedNetworksListingAlertsAndKeepsTheRows) {
    refresh(true);
    ASSERT_EQ(state->dockerNetworks().size(), 1u);
    EXPECT_FALSE(state->dockerNetworks().front().creatorCommand);
    failing = true;
    // Shows that this page stamps the date even when the listing fails: the stamp must equal the
    // advanced clock, where the machines page would keep the old one.
    scheduler->advance(std::chrono::seconds(5));
    refresh(true);
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Failed to load Docker networks");
    EXPECT_EQ(state->activeError()->message, "Docker API error (500): daemon broke");
    EXPECT_EQ(state->dockerNetworks().size(), 1u);
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(state->lastRefreshDate(), scheduler->now());
}

} // namespace
} // namespace pallinor::test
