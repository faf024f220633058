// The fake `container` itself: its state, fault rules, follow termination, exec listing and unknown commands.
#include "app/process/RealCLIProcessRunner.h"
#include "support/FakeContainer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace pallinor {
namespace {

using ::testing::HasSubstr;

// Runs the fake as a real child process and judges it by exit code, output and the files it
// leaves.
class FakeContainerSelfTest : public test::FakeContainerTest {
protected:
    // Each call is a new process, so anything a later call knows of an earlier one has passed
    // through the state on disk.
    CLICommandResult fake(const std::vector<std::string>& arguments) {
        return RealCLIProcessRunner().run(test::fakeContainerPath(), arguments, std::nullopt, std::nullopt, 30.0);
    }
};

// One network exists before the test creates its own, so "lab" is at index 1. The --internal flag
// comes back as the mode hostOnly.
TEST_F(FakeContainerSelfTest, StateRoundTrip) {
    ASSERT_EQ(fake({"network", "create", "--label", "k=v", "--internal", "--plugin", "p", "lab"}).exitCode, 0);
    const Json networks = parseJson(fake({"network", "ls", "--format", "json"}).stdout);
    ASSERT_EQ(networks.size(), 2U);
    EXPECT_EQ(networks[1]["id"], "lab");
    EXPECT_EQ(networks[1]["configuration"]["mode"], "hostOnly");
    EXPECT_EQ(networks[1]["configuration"]["labels"]["k"], "v");
    EXPECT_EQ(fake({"network", "create", "--plugin", "p", "Bad_Name"}).stderr,
              "Error: invalid network name: Bad_Name\n");
}

// Every `container run` option is known: bare flags take no word, so the image after them is the image.
TEST_F(FakeContainerSelfTest, RunTakesEveryOptionOfItsTable) {
    // The order of the arguments matters: if --rm were thought to take a word, it would swallow
    // --ulimit, and nofile=1 would be taken for the image.
    const CLICommandResult run = fake({"run",          "--ssh",
                                       "--shm-size",   "64M",
                                       "--rosetta",    "--virtualization",
                                       "--init",       "--no-dns",
                                       "--read-only",  "--rm",
                                       "--ulimit",     "nofile=1",
                                       "--cap-add",    "X",
                                       "--cap-drop",   "Y",
                                       "--init-image", "i",
                                       "--kernel-arg", "a",
                                       "--runtime",    "r",
                                       "--detach",     "--env",
                                       "K=v",          "--name",
                                       "all-options",  "docker.io/library/alpine:3.20"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_THAT(run.stdout, ::testing::EndsWith("all-options\n"));
    const Json containers = parseJson(fake({"ls", "--all", "--format", "json"}).stdout);
    EXPECT_EQ(containers.back()["configuration"]["id"], "all-options");
    EXPECT_EQ(containers.back()["configuration"]["image"]["reference"], "docker.io/library/alpine:3.20");
}

TEST_F(FakeContainerSelfTest, FaultRules) {
    // A rule applies when its words lead the arguments. With an exit it replaces the command; with
    // only a delay the command still runs afterwards. A once-rule is used up by its first match,
    // so the second status call gets the normal reply.
    setFaults(Json::array({
        {{"argvPrefix", {"system", "status"}}, {"exit", 1}, {"stderr", "{\"status\":\"stopped\"}"}, {"once", true}},
        {{"argvPrefix", {"ls"}}, {"exit", 0}, {"stdout", "not json"}},
        {{"argvPrefix", {"--version"}}, {"exit", 127}, {"stderr", "container: command not found\n"}},
        {{"argvPrefix", {"image", "ls"}}, {"delayMs", 300}},
    }));
    const CLICommandResult stopped = fake({"system", "status", "--format", "json"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.stdout, "");
    EXPECT_EQ(fake({"system", "status", "--format", "json"}).stdout, "{\"status\":\"running\"}\n") << "once-rule gone";
    EXPECT_EQ(fake({"ls", "--all", "--format", "json"}).stdout, "not json");
    EXPECT_EQ(fake({"--version"}).exitCode, 127);
    const auto start = std::chrono::steady_clock::now();
    const CLICommandResult delayed = fake({"image", "ls", "--format", "json"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(delayed.exitCode, 0) << "without an exit the command continues";
    EXPECT_EQ(parseJson(delayed.stdout).size(), 4U);
}

// Spawned directly instead of through fake(), because a follow does not end by itself and the test
// needs the child's pid to signal it.
TEST_F(FakeContainerSelfTest, FollowEndsOnSigtermAndRemovesItsPidFile) {
    const std::string path = test::fakeContainerPath();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("logs"), const_cast<char*>("--follow"),
                    const_cast<char*>("web"), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
    // The child records its pid some time after posix_spawn returns, so this polls for up to 200
    // times 10 ms, about two seconds.
    for (int i = 0; i < 200 && runningPids().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(runningPids(), std::vector<std::string>{std::to_string(child)});
    const auto start = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    int status = 0;
    // This also reaps the child, and it must come before the time is taken, since kill returns
    // without waiting for the process to end.
    waitpid(child, &status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(runningPids().empty());
}

TEST_F(FakeContainerSelfTest, ExecListingPrintsContainerRelativePaths) {
    std::filesystem::create_directories(stateDirectory() / "rootfs" / "web" / "etc");
    test::writeFile(stateDirectory() / "rootfs" / "web" / "etc" / "hosts", "x");
    const CLICommandResult listed =
        fake({"exec", "web", "sh", "-c", "find \"$1\" -mindepth 1 -printf '%p\\n'", "sh", "/"});
    EXPECT_EQ(listed.stdout, "/etc\n/etc/hosts\n");
}

TEST_F(FakeContainerSelfTest, UnknownCommandIs64AndAMissingStateFolderIs70) {
    const CLICommandResult unknown = fake({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_EQ(unknown.stderr, "Error: unknown command 'frobnicate'\n");
    // Child processes inherit this change, so the unknown command has to run first. Without the
    // variable even --version fails, which shows that the state folder is checked before the
    // command is looked at.
    unsetenv("FAKE_CONTAINER_STATE");
    const CLICommandResult unset = fake({"--version"});
    EXPECT_EQ(unset.exitCode, 70);
    EXPECT_THAT(unset.stderr, HasSubstr("FAKE_CONTAINER_STATE not set"));
}

} // namespace
} // namespace pallinor
