/*
 * Runs real commands through StreamingProcess and checks what its output and exit handlers
 * receive. Most tests pass a Collector's two handlers to start(), block in waitForExit() and then
 * compare the gathered text and exit code. The handlers run on another thread, so the Collector's
 * state is guarded by one mutex. They also hold a bare pointer to the Collector, which is why it
 * is declared before the process handle and so destroyed after it.
 */
#include "app/process/StreamingProcess.h"

#include "app/process/CLIProcessRunner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace pallinor {
namespace {

using namespace std::chrono_literals;

// Collects what a process hands over, and waits for its exit.
class Collector {
public:
    StreamingProcess::OutputHandler output() {
        return [this](StreamingProcess::Output stream, std::string_view bytes) {
            std::lock_guard lock(mutex_);
            (stream == StreamingProcess::Output::standardOutput ? stdout_ : stderr_).append(bytes);
            ++handOvers_;
        };
    }
    StreamingProcess::ExitHandler exit() {
        return [this](std::int32_t code) {
            std::lock_guard lock(mutex_);
            exitCode_ = code;
            // Counted apart from exitCode_, because a second call would merely overwrite the code
            // and go unnoticed.
            ++exits_;
            changed_.notify_all();
        };
    }
    std::optional<std::int32_t> waitForExit(std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        // The predicate covers an exit that came before the wait began as well as spurious
        // wakeups. On a timeout the result is nullopt, so the caller's comparison fails instead of
        // hanging.
        changed_.wait_for(lock, limit, [this] { return exitCode_.has_value(); });
        return exitCode_;
    }
    std::string out() {
        std::lock_guard lock(mutex_);
        return stdout_;
    }
    std::string err() {
        std::lock_guard lock(mutex_);
        return stderr_;
    }
    int handOvers() {
        std::lock_guard lock(mutex_);
        return handOvers_;
    }
    int exits() {
        std::lock_guard lock(mutex_);
        return exits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string stdout_;
    std::string stderr_;
    std::optional<std::int32_t> exitCode_;
    int handOvers_ = 0;
    int exits_ = 0;
};

bool processExists(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the pid can be signalled. An ended child
    // that nobody has waited for still counts as existing, so false also shows that it was reaped.
    return ::kill(pid, 0) == 0;
}

TEST(StreamingProcessTest, HandsOverBothStreamsAndTheExitStatusOnce) {
    Collector collector;
    auto process = StreamingProcess::start({"/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}}, collector.output(),
                                           collector.exit());
    EXPECT_EQ(collector.waitForExit(), 3);
    EXPECT_EQ(collector.out(), "out\n");
    EXPECT_EQ(collector.err(), "err\n");
    // Dropping the handle of a command that has already ended must not report the exit a second
    // time, so the count is read after this.
    process.reset();
    EXPECT_EQ(collector.exits(), 1);
}

TEST(StreamingProcessTest, OutputArrivesWhileTheCommandRuns) {
    Collector collector;
    auto process =
        StreamingProcess::start({"/bin/sh", {"-c", "echo first; exec sleep 30"}}, collector.output(), collector.exit());
    // Polls for at most 200 * 25 ms = 5 s, far less than the 30 s sleep, so text seen here was
    // handed over before the command ended.
    for (int i = 0; i < 200 && collector.out().empty(); ++i) {
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_EQ(collector.out(), "first\n");
    EXPECT_FALSE(process->hasExited());
    process->terminate();
    // An end by signal is reported as the bare signal number, 15 here, not as the shell's 128 +
    // 15.
    EXPECT_EQ(collector.waitForExit(), SIGTERM);
}

TEST(StreamingProcessTest, DroppingTheLastHandleEndsTheCommand) {
    Collector collector;
    auto process = StreamingProcess::start({"/bin/sleep", {"30"}}, collector.output(), collector.exit());
    // The pid is kept now because no handle is left to ask after the reset.
    const pid_t pid = process->pid();
    EXPECT_TRUE(processExists(pid));
    process.reset();
    EXPECT_EQ(collector.waitForExit(), SIGTERM);
    EXPECT_FALSE(processExists(pid));
}

TEST(StreamingProcessTest, CommandIgnoringTerminateIsKilledAfterTheGracePeriod) {
    Collector collector;
    auto process = StreamingProcess::start({"/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}},
                                           collector.output(), collector.exit());
    // The shell prints "ready" after setting its trap. A signal sent earlier could still end it
    // with SIGTERM, and the case would not reach the kill.
    for (int i = 0; i < 200 && collector.out().empty(); ++i) {
        std::this_thread::sleep_for(25ms);
    }
    process->terminate();
    EXPECT_EQ(collector.waitForExit(), SIGKILL);
}

TEST(StreamingProcessTest, CoalescingHandsOverFewerLargerChunksAndLosesNothing) {
    Collector collector;
    // The third field leaves the environment unset and the fourth, 100 ms, is the time over which
    // output is gathered.
    auto process = StreamingProcess::start(
        {"/bin/sh", {"-c", "i=0; while [ $i -lt 2000 ]; do echo line$i; i=$((i+1)); done"}, std::nullopt, 100ms},
        collector.output(), collector.exit());
    EXPECT_EQ(collector.waitForExit(), 0);
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        expected += "line" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(collector.out(), expected);
    // The script writes 2000 short lines. At one hand-over per 100 ms, 50 of them would allow for
    // about 5 s of running time.
    EXPECT_LT(collector.handOvers(), 50);
}

TEST(StreamingProcessTest, TheExitHandlerMayDropTheLastHandle) {
    Collector collector;
    std::shared_ptr<StreamingProcess> process;
    std::mutex mutex;
    std::condition_variable done;
    bool dropped = false;
    process = StreamingProcess::start({"/bin/true", {}}, collector.output(), [&](std::int32_t) {
        std::shared_ptr<StreamingProcess> last;
        {
            std::lock_guard lock(mutex);
            last = std::move(process);
        }
        last.reset(); // on the reader thread itself
        std::lock_guard lock(mutex);
        dropped = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    // The flag is set only after reset() has returned, so a destructor that waited for its own
    // thread would show up here as a timeout.
    EXPECT_TRUE(done.wait_for(lock, 20s, [&] { return dropped; }));
}

TEST(StreamingProcessTest, MissingExecutableFailsToStart) {
    Collector collector;
    // A failed launch is thrown by start() itself, so the exit handler has nothing to report and
    // its count stays at 0.
    EXPECT_THROW(StreamingProcess::start({"/no/such/program", {}}, collector.output(), collector.exit()),
                 CLIProcessLaunchError);
    EXPECT_EQ(collector.exits(), 0);
}

TEST(StreamingProcessTest, GivenEnvironmentIsTheWholeEnvironment) {
    Collector collector;
    // env prints the environment it was given, so one inherited variable would add a line. The
    // absolute path makes a PATH unnecessary.
    auto process = StreamingProcess::start({"/usr/bin/env", {}, std::map<std::string, std::string>{{"ONLY", "1"}}},
                                           collector.output(), collector.exit());
    EXPECT_EQ(collector.waitForExit(), 0);
    EXPECT_EQ(collector.out(), "ONLY=1\n");
}

} // namespace
} // namespace pallinor
