/*
 * Checks the calls that deliver output piece by piece through a ChunkStream, read with next or
 * drained with collect. A build stream reports failure by throwing after its chunks, while the log
 * streams turn failure into a line of text. A stream also owns its process: dropping it, or
 * calling the registered cancel action, must end the child. The tests prove this by taking the
 * fake's pid while it runs and polling until that pid is gone.
 */
#include "app/container/ContainerCLI.h"

#include "ContainerCLIFakeTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace pallinor {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Adds helpers for preparing input files and for watching the fake's process from outside.
class ContainerCLIStreamTest : public test::ContainerCLIFakeTest {
protected:
    void TearDown() override {
        // The variable belongs to the whole test process and would change the builds of later
        // tests if it stayed set.
        unsetenv("FAKE_CONTAINER_BUILD_STEPS");
        ContainerCLIFakeTest::TearDown();
    }

    std::string dockerfile(const std::string& text) {
        test::writeFile(stateDirectory() / "Dockerfile", text);
        return (stateDirectory() / "Dockerfile").string();
    }

    // Appends raw bytes in binary mode, so even half a character arrives unchanged. The temporary
    // stream closes at the end of the statement, which makes the text visible to a follower at
    // once.
    void appendLog(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(stateDirectory() / "logs");
        std::ofstream(stateDirectory() / "logs" / file, std::ios::app | std::ios::binary) << text;
    }

    // The pid of the one long-running fake, once it has started.
    pid_t waitForLongRunning() {
        // Polls for up to five seconds, 500 rounds of 10 ms, and gives 0 if no process shows up.
        for (int i = 0; i < 500 && runningPids().empty(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return runningPids().empty() ? 0 : std::stoi(runningPids().front());
    }

    // Signal 0 only asks whether the pid exists. An ended child still counts as existing until it
    // is reaped, so true means both ended and reaped. A pid of 0 would address the test's own
    // process group and run out the limit, giving false.
    static bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (kill(pid, 0) != 0 && errno == ESRCH) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

TEST_F(ContainerCLIStreamTest, StreamYieldsBothOutputsInOrder) {
    setenv("FAKE_CONTAINER_BUILD_STEPS", "2", 1);
    ChunkStream build = ContainerCLI::stream({"build", "--file", dockerfile("FROM x\n"), "--tag", "lab:1", "."});
    const std::string text = build.collect();
    EXPECT_THAT(text, HasSubstr("Step 1/2\n"));
    EXPECT_THAT(text, HasSubstr("warning: step 2 used the cache\n"));
    // Only the order of the steps is checked; where the warning falls between them is left open.
    EXPECT_LT(text.find("Step 1/2"), text.find("Step 2/2"));
}

TEST_F(ContainerCLIStreamTest, ANonZeroExitFailsTheStreamAfterBothChunks) {
    setFaults(Json::array({{{"argvPrefix", {"build"}}, {"exit", 1}, {"stdout", "out text"}, {"stderr", "err text"}}}));
    ChunkStream build = ContainerCLI::stream({"build", "--tag", "my app", "."});
    std::string chunks;
    try {
        // Reads chunk by chunk instead of calling collect, because the text gathered so far must
        // survive the throw that ends the loop.
        while (auto chunk = build.next()) {
            chunks += *chunk;
        }
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        EXPECT_EQ(error.exitCode(), 1);
        EXPECT_EQ(error.stderrText(), "err text");
        // An argument with a blank is put in single quotes in the reported command.
        EXPECT_EQ(error.command(), test::fakeContainerPath() + " build --tag 'my app' .");
    }
    // The two outputs may arrive in either order, so both are accepted, but each must be whole and
    // come before the error.
    EXPECT_TRUE(chunks == "out texterr text" || chunks == "err textout text") << chunks;
}

TEST_F(ContainerCLIStreamTest, DroppingTheStreamKillsTheBuild) {
    // A thousand steps, so that the build is still under way when its stream is dropped.
    setenv("FAKE_CONTAINER_BUILD_STEPS", "1000", 1);
    pid_t pid = 0;
    {
        ChunkStream build = ContainerCLI::stream({"build", "--file", dockerfile("FROM x\n"), "."});
        // The first chunk proves the build has started before its pid is looked up.
        ASSERT_TRUE(build.next().has_value());
        pid = waitForLongRunning();
        ASSERT_NE(pid, 0);
    }
    EXPECT_TRUE(endsWithin(pid, 500ms));
}

TEST_F(ContainerCLIStreamTest, TheRegisteredCancelActionTerminatesAndIsHarmlessLater) {
    setenv("FAKE_CONTAINER_BUILD_STEPS", "1000", 1);
    // Declared before the stream because the callback writes to it by reference.
    ContainerCLI::CancelAction cancel;
    ChunkStream build = ContainerCLI::stream({"build", "--file", dockerfile("FROM x\n"), "."},
                                             [&cancel](ContainerCLI::CancelAction action) { cancel = action; });
    // The action is handed over before stream returns, so a caller can cancel without having read
    // anything.
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(build.next().has_value());
    const pid_t pid = waitForLongRunning();
    cancel();
    // A cancelled build ends as a failed command, not as a normal end of the stream.
    EXPECT_THROW(build.collect(), ContainerCLI::CommandExecutionError);
    EXPECT_TRUE(endsWithin(pid, 500ms));
    // The process is gone by now, and a late second call must do nothing.
    cancel();
}

TEST_F(ContainerCLIStreamTest, AStreamThatCannotStartFailsWithTheLaunchError) {
    ContainerCLI::setContainerRuntimePath((stateDirectory() / "missing").string());
    // Creating the stream does not throw; the launch error comes out when it is read.
    ChunkStream build = ContainerCLI::stream({"build", "."});
    EXPECT_THROW(build.collect(), CLIProcessLaunchError);
}

TEST_F(ContainerCLIStreamTest, LogsThenStandardErrorAsOneErrorChunk) {
    appendLog("web.out", "line 1\nline 2\n");
    EXPECT_EQ(ContainerCLI::streamLogs({"logs", "web"}).collect(), "line 1\nline 2\n");
    // The stream puts "Error: " before the program's standard error, which here starts with the
    // same word, hence the doubling.
    EXPECT_EQ(ContainerCLI::streamLogs({"logs", "nope"}).collect(), "Error: Error: container 'nope' not found\n");
    EXPECT_EQ(ContainerCLI::streamLogs({"logs", "--boot", "job"}).collect(), "") << "no output, no chunk";
    appendLog("system.log", "booted\n");
    EXPECT_EQ(ContainerCLI::streamSystemLogs(false).collect(), "booted\n");
    // With false as the argument no further option follows "system logs".
    EXPECT_EQ(recordedCalls().back(), (std::vector<std::string>{"system", "logs"}));
}

TEST_F(ContainerCLIStreamTest, TheBareDefaultGoesThroughEnvAndItsFailureBecomesText) {
    // Undoes the fixture's full path, so that the bare name has to be found through PATH.
    ContainerCLI::setContainerRuntimePath("container");
    appendLog("web.out", "via PATH\n");
    EXPECT_EQ(ContainerCLI::streamLogs({"logs", "web"}).collect(), "via PATH\n");
    // The env program is started by its absolute path and so still runs; it is the one that fails
    // to find the command, and its complaint arrives as standard error.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_THAT(ContainerCLI::streamLogs({"logs", "web"}).collect(), StartsWith("Error: /usr/bin/env: "));
    ContainerCLI::setContainerRuntimePath((stateDirectory() / "missing").string());
    // A full path is started without env, so the start itself fails and the text has a different
    // beginning.
    EXPECT_THAT(ContainerCLI::streamLogs({"logs", "web"}).collect(), StartsWith("Failed to start process: "));
}

// A character cut between two writes must survive whole; the follower must end when its stream goes.
TEST_F(ContainerCLIStreamTest, FollowingKeepsSplitCharactersAndEndsWithTheStream) {
    appendLog("web.out", "start\n");
    pid_t pid = 0;
    {
        ChunkStream follow = ContainerCLI::streamLogs({"logs", "--follow", "web"});
        std::string text = *follow.next();
        pid = waitForLongRunning();
        // 0xC3 is the first of the two UTF-8 bytes of "é"; the second, 0xA9, follows in a separate
        // write.
        appendLog("web.out", "caf\xC3");
        // Gives the follower time to read the lone first byte before the rest is written; without
        // the pause both could arrive in one read and the split would go untested.
        std::this_thread::sleep_for(300ms);
        appendLog("web.out", "\xA9 ok\n");
        // Chunk borders are not fixed, so it reads until the end marker shows up. Should the
        // stream end early, value() throws and the loop cannot spin.
        while (text.find("ok\n") == std::string::npos) {
            text += follow.next().value();
        }
        EXPECT_EQ(text, "start\ncaf\xC3\xA9 ok\n");
    }
    // Checked only after the scope has closed the stream; a 0 would mean the follower was never
    // seen running.
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(endsWithin(pid, 500ms));
}

} // namespace
} // namespace pallinor
