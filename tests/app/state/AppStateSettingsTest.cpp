/*
 * Checks how the application state loads its settings from the user defaults, changes them and
 * writes them back. The table stores raw values first and then constructs a state, because loading
 * happens at construction. The other tests call the setters and savers on a live state and compare
 * three places: the state, the stored defaults and the runtime path held statically by the CLI
 * classes. One test passes the values through a JSON file to a second state. The last one covers
 * the search for executables in a list of folders.
 */
#include "AppStateTestSupport.h"

#include "app/container/ContainerCLI.h"
#include "app/docker/DockerCLI.h"
#include "app/settings/JsonFileUserDefaults.h"
#include "app/state/RuntimeLocations.h"
#include "support/CaseName.h"
#include "support/TestPeers.h"

#include <filesystem>

namespace pallinor::test {
namespace {

struct SettingsLoadRow {
    std::string name;
    // Runs before the state exists; `loaded` then judges the state built from what was stored.
    std::function<void(UserDefaults&)> store;
    std::function<bool(const AppState&)> loaded;
};

void PrintTo(const SettingsLoadRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateSettingsLoadTest : public AppStateTest, public ::testing::WithParamInterface<SettingsLoadRow> {};

TEST_P(AppStateSettingsLoadTest, LoadsTheStoredSetting) {
    // The order matters: a value stored after `makeState` would not take part in loading.
    GetParam().store(*defaults);
    const auto state = makeState();
    EXPECT_TRUE(GetParam().loaded(*state));
}

const std::vector<SettingsLoadRow> settingsLoadRows = {
    {"legacy_backend_key_alone_gives_api", [](UserDefaults& d) { d.setString("containerListingBackend", "api"); },
     [](const AppState& s) {
         return s.containerBackendMode() == ContainerBackendMode::api;
     }},
    {"new_backend_key_wins_over_legacy",
     [](UserDefaults& d) {
         // Both keys are present and disagree, so the result shows which one counts.
         d.setString("containerListingBackend", "api");
         d.setString("containerBackendMode", "externalBinary");
     },
     [](const AppState& s) {
         return s.containerBackendMode() == ContainerBackendMode::externalBinary;
     }},
    {"backend_in_other_letter_case_gives_externalBinary",
     [](UserDefaults& d) { d.setString("containerBackendMode", "API"); },
     [](const AppState& s) {
         // The value is compared with its letter case: "API" is not "api" and falls back to the
         // external binary.
         return s.containerBackendMode() == ContainerBackendMode::externalBinary;
     }},
    {"blank_socket_loads_absent_and_restricts_docker",
     [](UserDefaults& d) { d.setString("dockerSocketLocation", " \n\t "); },
     [](const AppState& s) {
         // Spaces, newlines and tabs alone count as no socket, and without a socket Docker is
         // restricted.
         return !s.dockerSocketLocation() && s.dockerNavigationRestricted();
     }},
    {"padded_socket_loads_untrimmed",
     [](UserDefaults& d) { d.setString("dockerSocketLocation", " /run/docker.sock "); },
     [](const AppState& s) {
         // Loading keeps the padding, whereas `saveDockerSocketLocation` trims it before storing.
         return s.dockerSocketLocation() == " /run/docker.sock " && !s.dockerNavigationRestricted();
     }},
    {"socket_with_docker_switched_off_restricts",
     [](UserDefaults& d) {
         d.setString("dockerSocketLocation", "/run/docker.sock");
         d.setBool("dockerEnabled", false);
     },
     [](const AppState& s) {
         // A socket is stored as well, so the restriction can only come from the switch.
         return !s.dockerEnabled() && s.dockerNavigationRestricted();
     }},
    {"unknown_terminal_loads_as_iterm2",
     [](UserDefaults& d) { d.setString("selectedTerminalBundleID", "org.example.Unknown"); },
     [](const AppState& s) {
         return s.selectedTerminalBundleID() == "com.googlecode.iterm2";
     }},
    {"known_terminal_is_kept", [](UserDefaults& d) { d.setString("selectedTerminalBundleID", "dev.idedo.Terminal"); },
     [](const AppState& s) {
         // The terminal's configuration is found through the stored bundle identifier and has a
         // short id of its own.
         return s.selectedTerminalConfig()->id == "terminal";
     }},
    {"dark_appearance", [](UserDefaults& d) { d.setString("appAppearance", "dark"); },
     [](const AppState& s) {
         return s.appAppearance() == AppAppearance::dark;
     }},
    {"appearance_in_other_case_gives_system", [](UserDefaults& d) { d.setString("appAppearance", "Dark"); },
     [](const AppState& s) {
         return s.appAppearance() == AppAppearance::system;
     }},
    {"no_settings_start_on_get_started", [](UserDefaults&) {},
     [](const AppState& s) {
         return s.selectedMenu() == SidebarItem::firstRunPreview && s.containerEnabled() && s.dockerEnabled() &&
                s.containerBackendMode() == ContainerBackendMode::externalBinary;
     }},
    // A reachable runtime keeps the Containers page from being moved off as hidden.
    {"get_started_off_starts_on_containers",
     [](UserDefaults& d) {
         d.setBool("firstRunPreviewEnabled", false);
         d.setString("dockerSocketLocation", "/run/docker.sock");
     },
     [](const AppState& s) {
         return s.selectedMenu() == SidebarItem::containers;
     }},
    {"container_switched_off_restricts_in_api_mode",
     [](UserDefaults& d) {
         d.setString("containerBackendMode", "api");
         d.setBool("containerEnabled", false);
     },
     [](const AppState& s) {
         // API mode alone leaves the container pages open, as the row with only that mode shows,
         // so the switch is what restricts them here.
         return !s.containerEnabled() && s.containerNavigationRestricted();
     }},
    {"api_mode_needs_no_executable", [](UserDefaults& d) { d.setString("containerBackendMode", "api"); },
     [](const AppState& s) {
         return !s.containerNavigationRestricted();
     }},
    {"a_stored_number_reads_as_a_bool", [](UserDefaults& d) { d.setInteger("dockerEnabled", 0); },
     [](const AppState& s) {
         // Docker is on when nothing is stored, so reading the integer 0 as false is what turns it
         // off.
         return !s.dockerEnabled();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateSettingsLoadTest, ::testing::ValuesIn(settingsLoadRows), CaseName());

TEST_F(AppStateTest, AStoredExecutableIsUsedWhileItExistsAndReplacedByDetectionWhenGone) {
    const std::string executable = (folder.path() / "container").string();
    // An empty file is enough: the stored path is checked for existence, not for being runnable.
    writeFile(executable, "");
    defaults->setString("containerRuntimeLocation", executable);
    auto state = makeState();
    EXPECT_EQ(state->containerRuntimeLocation(), executable);
    // The path is also handed to `ContainerCLI`, which keeps it statically, outside any one state.
    EXPECT_EQ(ContainerCLI::containerRuntimePath(), executable);

    std::filesystem::remove(executable);
    state = makeState();
    // Compared with a fresh detection instead of a fixed path, because what is installed, if
    // anything, depends on the machine running the test.
    EXPECT_EQ(state->containerRuntimeLocation(), state->detectContainerRuntime());
    // Detection is not written back.
    EXPECT_EQ(defaults->getString("containerRuntimeLocation"), executable);
}

TEST_F(AppStateTest, SavingRuntimeLocations) {
    // With a socket stored Docker starts unrestricted, which gives the last check of this test its
    // meaning.
    defaults->setString("dockerSocketLocation", "/run/docker.sock");
    const auto state = makeState();
    const std::string executable = (folder.path() / "container").string();
    writeFile(executable, "");

    // Surrounding spaces and the newline are cut off before the path is checked and stored.
    state->saveContainerRuntimeLocation("  " + executable + "\n");
    EXPECT_EQ(state->containerRuntimeLocation(), executable);
    EXPECT_EQ(defaults->getString("containerRuntimeLocation"), executable);
    EXPECT_FALSE(state->containerNavigationRestricted());

    // A path with nothing behind it changes nothing, not even the store.
    state->saveContainerRuntimeLocation((folder.path() / "missing").string());
    EXPECT_EQ(state->containerRuntimeLocation(), executable);
    EXPECT_EQ(defaults->getString("containerRuntimeLocation"), executable);

    // A blank path removes the setting and restricts the container pages, but `ContainerCLI` keeps
    // the last executable it was given.
    state->saveContainerRuntimeLocation(" ");
    EXPECT_FALSE(state->containerRuntimeLocation());
    EXPECT_FALSE(defaults->contains("containerRuntimeLocation"));
    EXPECT_TRUE(state->containerNavigationRestricted());
    EXPECT_EQ(ContainerCLI::containerRuntimePath(), executable);

    // A blank Docker executable clears the version and leaves Docker's availability alone.
    state->setDockerVersion("Docker version 20");
    state->saveDockerRuntimeLocation("\t");
    EXPECT_FALSE(state->dockerVersion());
    EXPECT_FALSE(state->dockerNavigationRestricted());
    drain(*state);
}

TEST_F(AppStateTest, SocketAndSwitchSetters) {
    const auto state = makeState();
    // Nothing is stored yet, so there is no socket and Docker starts restricted.
    EXPECT_TRUE(state->dockerNavigationRestricted());

    state->saveDockerSocketLocation(" /run/docker.sock \n");
    EXPECT_EQ(state->dockerSocketLocation(), "/run/docker.sock");
    EXPECT_EQ(defaults->getString("dockerSocketLocation"), "/run/docker.sock");

    state->setDockerNavigationEnabled(true);
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_EQ(defaults->getBool("dockerEnabled"), true);

    // A blank socket removes the key from the store instead of saving an empty string.
    state->saveDockerSocketLocation("  ");
    EXPECT_FALSE(defaults->contains("dockerSocketLocation"));
    EXPECT_TRUE(state->dockerNavigationRestricted());

    // Switched on without a socket: version and status cleared, still restricted.
    state->setDockerVersion("Docker version 20");
    state->setDockerSystemStatus(SystemStatus{"running"});
    state->setDockerNavigationEnabled(true);
    EXPECT_FALSE(state->dockerVersion());
    EXPECT_FALSE(state->dockerSystemStatus());
    EXPECT_TRUE(state->dockerNavigationRestricted());

    // This setter writes to the store itself, and API mode lifts the restriction without an
    // executable.
    state->setContainerBackendMode(ContainerBackendMode::api);
    EXPECT_EQ(defaults->getString("containerBackendMode"), "api");
    EXPECT_FALSE(state->containerNavigationRestricted());
    // The switch restricts the pages even though the API mode chosen above would leave them open.
    state->setContainerNavigationEnabled(false);
    EXPECT_EQ(defaults->getBool("containerEnabled"), false);
    EXPECT_TRUE(state->containerNavigationRestricted());
    drain(*state);
}

TEST_F(AppStateTest, ASecondStoreOnTheSameFileReadsWhatWasSaved) {
    const std::filesystem::path file = folder.path() / "defaults.json";
    {
        // The inner block destroys the first state and its store before the second store opens the
        // file, so the values read later can only have come from disk.
        auto first = std::make_shared<JsonFileUserDefaults>(file);
        AppStateDependencies dependencies = makeDependencies();
        dependencies.userDefaults = first;
        AppState state(std::move(dependencies));
        // Appearance and terminal are set and then saved by a second call. The backend mode, the
        // socket and the container switch are stored by the one call that changes them.
        state.setAppAppearance(AppAppearance::light);
        state.saveAppAppearance();
        state.setSelectedTerminalBundleID(std::string(ghosttyBundleID));
        state.saveTerminalPreference();
        state.setContainerBackendMode(ContainerBackendMode::api);
        state.saveDockerSocketLocation("unix:///run/docker.sock");
        state.setContainerNavigationEnabled(false);
        drain(state);
    }
    AppStateDependencies dependencies = makeDependencies();
    dependencies.userDefaults = std::make_shared<JsonFileUserDefaults>(file);
    const AppState state(std::move(dependencies));
    EXPECT_EQ(state.appAppearance(), AppAppearance::light);
    EXPECT_EQ(state.selectedTerminalBundleID(), ghosttyBundleID);
    EXPECT_EQ(state.containerBackendMode(), ContainerBackendMode::api);
    EXPECT_EQ(state.dockerSocketLocation(), "unix:///run/docker.sock");
    EXPECT_FALSE(state.containerEnabled());
}

TEST_F(AppStateTest, SavingTheDockerExecutableReadsItsVersion) {
    const auto state = makeState();
    state->saveDockerRuntimeLocation(dockerCLIPath());
    // The path is in place as soon as the save returns, while the version is read in the
    // background and is checked only after draining.
    EXPECT_EQ(DockerCLI::dockerRuntimePath(), dockerCLIPath());
    drain(*state);
    ASSERT_TRUE(state->dockerVersion());
    EXPECT_TRUE(state->dockerVersion()->starts_with("Docker version")) << *state->dockerVersion();

    // Switching Docker off drops the version that was just read.
    state->setDockerNavigationEnabled(false);
    EXPECT_FALSE(state->dockerVersion());

    // A paused engine keeps its status and runs no command.
    state->setDockerSystemStatus(SystemStatus{"PAUSED"});
    BackgroundTasks tasks;
    tasks.start(state->loadDockerSystemStatus());
    // No waiting comes before this check: the task must already have finished inside `start`,
    // which it could not do while waiting for a command.
    EXPECT_EQ(tasks.runningCount(), 0);
    EXPECT_EQ(state->dockerSystemStatus()->status, "PAUSED");
}

TEST(RuntimeLocationsTest, TriesTheSixFoldersInOrder) {
    const TemporaryDirectory root;
    // Every candidate is placed under this temporary root, so executables installed on the machine
    // cannot affect the result.
    const std::string prefix = root.path().string();
    const std::vector<std::string> candidates = executableCandidates("docker", prefix);
    ASSERT_EQ(candidates.size(), 6u);
    EXPECT_EQ(candidates.front(), prefix + "/opt/homebrew/bin/docker");
    EXPECT_EQ(candidates.back(), prefix + "/sbin/docker");
    // None of the folders exists yet, so the search comes back empty.
    EXPECT_FALSE(firstExistingPath(candidates));

    // Only the last candidate exists now, so the search has to go through the whole list to find
    // it.
    std::filesystem::create_directories(root.path() / "sbin");
    writeFile(root.path() / "sbin" / "docker", "");
    EXPECT_EQ(firstExistingPath(candidates), prefix + "/sbin/docker");

    for (const char* folder : {"usr/bin", "usr/local/bin"}) {
        std::filesystem::create_directories(root.path() / folder);
        writeFile(root.path() / folder / "docker", "");
    }
    // "usr/bin" was filled first and "sbin" before that, yet "usr/local/bin" wins: the order of
    // the list decides, not the order of creation.
    EXPECT_EQ(firstExistingPath(candidates), prefix + "/usr/local/bin/docker");
}

} // namespace
} // namespace pallinor::test
