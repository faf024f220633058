/*
 * Checks Docker socket detection by pointing the state at a `docker` of the test's choosing,
 * running the detection to its end, and reading the alert, the saved location and the settings
 * store. In the table a shell script plays `docker`, so a row can fix the exact output and exit
 * status. The last fixture uses the real command line instead and changes this process's
 * environment for the length of the test, which is why it saves the old values first and puts them
 * back.
 */
#include "AppStateTestSupport.h"

#include "support/CaseName.h"
#include "support/TestPeers.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace pallinor::test {
namespace {

// Runs the detection as the settings window does, and whatever it started afterwards.
void detect(AppState& state) {
    // The detection task is counted by this local object and whatever it starts by the state's own
    // counter, so two drains are needed. The detection comes first: until it has ended, the
    // state's counter may not yet hold the follow-up work.
    BackgroundTasks tasks;
    tasks.start(state.autodetectDockerSocket());
    ASSERT_TRUE(BackgroundTasks::drain(tasks.counter()));
    AppStateHarness::drain(state);
}

// With `hasLocation` false the state is given no path, whatever the script says. With it true and
// no script, the path names a file that does not exist, which is the failed launch.
struct DetectionRow {
    std::string name;
    // The `docker` stand-in's shell script; nothing: no file; no executable location at all.
    std::optional<std::string> script;
    bool hasLocation;
    std::optional<std::string> title; // nothing: no alert
    // Compared as a prefix, so a row can leave out the part of a message that depends on the path
    // or the system.
    std::string message;
};

// GoogleTest finds this by its name and prints the row's name in a failure instead of the bytes of
// the struct.
void PrintTo(const DetectionRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateSocketDetectionTest : public AppStateTest, public ::testing::WithParamInterface<DetectionRow> {};

TEST_P(AppStateSocketDetectionTest, ReportsTheOutcomeAsAnAlert) {
    const DetectionRow& row = GetParam();
    const auto state = makeState();
    const std::filesystem::path docker = folder.path() / "docker";
    if (row.script) {
        writeFile(docker, "#!/bin/sh\n" + *row.script + "\n");
        // Without the execute bit the script could not be launched, and the row would test the
        // launch failure instead.
        std::filesystem::permissions(docker, std::filesystem::perms::owner_all);
    }
    // The loader may have found a real `docker`.
    state->setDockerRuntimeLocation(row.hasLocation ? std::optional<std::string>(docker.string()) : std::nullopt);
    detect(*state);
    if (!row.title) {
        EXPECT_FALSE(state->activeError());
        return;
    }
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, *row.title);
    // `rfind` from position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(state->activeError()->message.rfind(row.message, 0), 0u) << state->activeError()->message;
}

// Holds no single quote, so the scripts can wrap it in `'...'` for the shell. It must stay above
// the table, whose initialiser reads it: globals of one file are initialised in order.
const std::string context = R"([{"Name":"default","Endpoints":{"docker":{"Host":"unix:///run/elsewhere.sock"}}}])";

// The bytes of `output_not_utf8`, octal 377 and 376, occur in no valid UTF-8 text; that row
// expects silence, while readable output without a host expects an alert.
const DetectionRow detectionRows[] = {
    {"no_executable_location", "", false, "Docker Not Found", "Please set the Docker runtime location first."},
    {"cannot_start", std::nullopt, true, "Socket Detection Failed", "Cannot launch "},
    {"output_not_utf8", R"(printf '\377\376')", true, std::nullopt, ""},
    {"output_without_the_host", R"(echo '[{"Name":"default"}]')", true, "Socket Detection Failed",
     "Could not parse docker context inspect output."},
    // The exit status is not looked at.
    {"found", "echo '" + context + "'; exit 3", true, "Socket Detected",
     "Docker socket location: unix:///run/elsewhere.sock"},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateSocketDetectionTest, ::testing::ValuesIn(detectionRows), CaseName());

TEST_F(AppStateTest, ADetectedSocketIsSaved) {
    const auto state = makeState();
    const std::filesystem::path docker = folder.path() / "docker";
    writeFile(docker, "#!/bin/sh\necho '" + context + "'\n");
    std::filesystem::permissions(docker, std::filesystem::perms::owner_all);
    state->setDockerRuntimeLocation(docker.string());
    detect(*state);
    EXPECT_EQ(state->dockerSocketLocation(), "unix:///run/elsewhere.sock");
    // The store is checked as well as the state, since a location held only in memory would be
    // lost with the state.
    EXPECT_EQ(defaults->getString("dockerSocketLocation"), "unix:///run/elsewhere.sock");
}

// The real command line reports the engine that DOCKER_HOST names.
class AppStateRealDockerSocketDetectionTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        // A skipped or failed base set-up leaves `saved_` empty, so TearDown, which GoogleTest
        // still runs, restores nothing.
        if (IsSkipped() || HasFailure()) {
            return;
        }
        for (const auto& [name, value] : dockerEnvironment()) {
            if (name == "DOCKER_HOST" || name == "DOCKER_CONFIG") {
                const char* saved = std::getenv(name.c_str());
                // The value is copied before `setenv`, which may invalidate the pointer from
                // `getenv`. Nothing is stored for an unset variable, so that TearDown unsets it
                // again rather than leaving it set but empty.
                saved_.emplace_back(name, saved != nullptr ? std::optional<std::string>(saved) : std::nullopt);
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AppStateRealDockerSocketDetectionTest, FindsTheSocketOfDockerHost) {
    const auto state = makeState();
    state->setDockerRuntimeLocation(dockerCLIPath());
    detect(*state);
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Socket Detected");
    EXPECT_EQ(state->dockerSocketLocation(), "unix://" + dockerSocket());
    // The saver's plug-in load reached the engine.
    EXPECT_FALSE(state->dockerNavigationRestricted());
    EXPECT_TRUE(state->dockerPlugins());
}

} // namespace
} // namespace pallinor::test
