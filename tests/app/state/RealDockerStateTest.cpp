/*
 * Points the settings and this process's environment at a private Docker engine and starts real
 * containers there for the state to work on. Teardown runs in a fixed order: the tasks of the
 * states finish, then containers go, then images, and the environment is put back last.
 */
#include "RealDockerStateTest.h"

#include "app/base/UnicodeText.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/FakeContainer.h"

#include <algorithm>
#include <cstdlib>

namespace pallinor::test {

void RealDockerStateTest::SetUp() {
    DockerPeerTest::SetUp();
    // A return from the base SetUp doesn't end this one, so a skip or failure there has to be
    // checked before the engine's values are used.
    if (IsSkipped() || HasFailure()) {
        return;
    }
    environment_.set("DOCKER_HOST", dockerEnvironment().at("DOCKER_HOST"));
    environment_.set("DOCKER_CONFIG", dockerEnvironment().at("DOCKER_CONFIG"));
    environment_.set("FAKE_CONTAINER_STATE", (folder.path() / "fake-container").string());
    defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
    defaults->setString("dockerRuntimeLocation", dockerCLIPath());
    defaults->setString("containerRuntimeLocation", fakeContainerPath());
    defaults->setBool("firstRunPreviewEnabled", false);
}

std::unique_ptr<AppState> RealDockerStateTest::makeState() {
    std::unique_ptr<AppState> state = AppStateHarness::makeState();
    taskCounters_.push_back(state->backgroundTaskCounter());
    taskCounters_.push_back(state->followTaskCounter());
    return state;
}

void RealDockerStateTest::TearDown() {
    for (const std::shared_ptr<BackgroundTasks::Counter>& counter : taskCounters_) {
        EXPECT_TRUE(BackgroundTasks::drain(counter));
    }
    if (!dockerTestSocket()) {
        return;
    }
    const std::string ids = docker({"ps", "-aq", "--filter", "name=" + prefix}).stdout;
    std::vector<std::string> arguments = {"rm", "-f"};
    for (std::size_t start = 0; start < ids.size();) {
        // Ids come one per line: for ab and cd, each with its newline, end is 2, then 5, and start
        // moves to 3, then 6, which ends the loop. With no last newline, min turns npos into the
        // text's size.
        const std::size_t end = std::min(ids.find('\n', start), ids.size());
        if (end > start) {
            arguments.push_back(ids.substr(start, end - start));
        }
        start = end + 1;
    }
    // The first two words are rm and -f, so a size of 2 means no container was found.
    if (arguments.size() > 2) {
        docker(arguments);
    }
    for (const std::string& image : images_) {
        docker({"rmi", "-f", image});
    }
    environment_.restore();
}

CLICommandResult RealDockerStateTest::docker(const std::vector<std::string>& arguments) const {
    return RealCLIProcessRunner().run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
}

ContainerRow RealDockerStateTest::startContainer(const std::string& part, const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {"run", "-d",     "--network", "none",         "--stop-timeout",
                                          "1",   "--name", name(part),  "busybox:local"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const CLICommandResult created = docker(arguments);
    // EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and this method
    // must return a row.
    EXPECT_EQ(created.exitCode, 0) << created.stderr;
    return ContainerRow{.id = trimmingWhitespaceAndNewlines(created.stdout),
                        .state = "running",
                        .creatorCommand = ObjectCreatorCommand::docker};
}

std::string RealDockerStateTest::inspect(const std::string& object, const std::string& format) const {
    return trimmingWhitespaceAndNewlines(docker({"inspect", "-f", format, object}).stdout);
}

} // namespace pallinor::test
