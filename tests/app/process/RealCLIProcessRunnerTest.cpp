/*
 * Runs real programs through RealCLIProcessRunner and checks captured output, exit status,
 * exceptions and timing. Tables cover plain runs, launch failures and stopped jobs; single tests
 * cover large streams, time-outs, surviving grandchildren and parallel use. Exceptions are caught
 * into values so that their fields and the elapsed time can be examined after the call. The
 * programs used, such as /bin/sh and /usr/bin/env, must exist at those paths.
 */
#include "app/process/RealCLIProcessRunner.h"

#include "app/process/ChildProcess.h"
#include "app/process/JobStop.h"

#include "support/CaseName.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

using namespace std::string_literals;
using Environment = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// span.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns a copy of the exception when the call throws Error, and nothing when it returns
// normally. An exception of an unrelated type passes through and fails the test by itself.
template<class Error>
std::optional<Error> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// Megabytes of text would drown a failure report; say where the texts part instead.
void expectSameText(const std::string& actual, const std::string& expected, const char* stream) {
    if (actual == expected) {
        return;
    }
    // The four-iterator form stops at the end of the shorter text. If one text is a prefix of the
    // other, the offset equals the shorter length, where substr() is still valid and gives an
    // empty string.
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto offset = differ.first - actual.begin();
    ADD_FAILURE() << stream << " differs from byte " << offset << " (" << actual.size() << " bytes, expected "
                  << expected.size() << "): \"" << actual.substr(offset, 40) << "\" instead of \""
                  << expected.substr(offset, 40) << "\"";
}

// Matches the output of seq 1 count: a count of 3 gives "1\n2\n3\n".
std::string numberLines(int count) {
    std::string text;
    for (int number = 1; number <= count; ++number) {
        text.append(std::to_string(number));
        text.push_back('\n');
    }
    return text;
}

// Appends whole pieces only, so the result can run past totalBytes: the 9-byte "thread-0;" with
// 262144 requested gives 29128 pieces, 262152 bytes. The piece must not be empty, or the loop
// would not end.
std::string repeated(std::string_view piece, std::size_t totalBytes) {
    std::string text;
    while (text.size() < totalBytes) {
        text.append(piece);
    }
    return text;
}

// What /usr/bin/env -0 prints when it has our environment.
std::string ourEnvironment() {
    std::string text;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        text.append(*variable);
        text.push_back('\0');
    }
    return text;
}

// An empty optional and an empty value mean different things here. No environment inherits ours,
// while a map replaces it entirely; no standard input shares ours, while "" is a pipe-like input
// that ends immediately.
struct RunCase {
    std::string name;
    std::string executablePath;
    std::vector<std::string> arguments;
    std::optional<Environment> environment;
    std::optional<std::string> standardInput;
    std::optional<double> timeoutSeconds;
    CLICommandResult expected;
};

// The row for the inherited environment is computed when the table is built, so changing this
// process's environment between then and the run would make it fail. In the printf row, \377 emits
// the byte 0xFF, which is never valid in UTF-8 and comes back as the three bytes of U+FFFD. Death
// by a signal yields the bare signal number, 9 for SIGKILL, not the 137 a shell would report.
std::vector<RunCase> runCases() {
    return {
        {"one variable is the whole environment",
         "/usr/bin/env",
         {},
         Environment{{"ONLY", "this"}},
         {},
         {},
         {"ONLY=this\n", "", 0}},
        {"no environment inherits ours", "/usr/bin/env", {"-0"}, {}, {}, {}, {ourEnvironment(), "", 0}},
        {"standard input is written then ended", "/bin/cat", {}, {}, "abc", {}, {"abc", "", 0}},
        {"empty standard input is ended at once", "/bin/cat", {}, {}, "", {}, {"", "", 0}},
        {"ill-formed UTF-8 becomes the replacement character",
         "/usr/bin/printf",
         {"f\\377o"},
         {},
         {},
         {},
         {"f\xEF\xBF\xBDo", "", 0}},
        {"non-zero exit within the time-out is a result",
         "/bin/sh",
         {"-c", "echo failed >&2; exit 3"},
         {},
         {},
         30.0,
         {"", "failed\n", 3}},
        {"death by a signal reports the signal", "/bin/sh", {"-c", "kill -KILL $$"}, {}, {}, {}, {"", "", SIGKILL}},
        {"arguments reach the command unchanged",
         "/usr/bin/printf",
         {"[%s]", "a b", "$HOME", "*", ""},
         {},
         {},
         {},
         {"[a b][$HOME][*][]", "", 0}},
    };
}

class RealCLIProcessRunnerRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RealCLIProcessRunnerRunTest, GivesTheCommandsOutputAndStatus) {
    const RunCase& row = GetParam();
    RealCLIProcessRunner runner;
    const CLICommandResult result =
        runner.run(row.executablePath, row.arguments, row.environment, row.standardInput, row.timeoutSeconds);
    expectSameText(result.stdout, row.expected.stdout, "stdout");
    expectSameText(result.stderr, row.expected.stderr, "stderr");
    EXPECT_EQ(result.exitCode, row.expected.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Table, RealCLIProcessRunnerRunTest, ::testing::ValuesIn(runCases()), test::CaseName());

// Read after the run: a process started without descriptor 0 has it on /dev/null once the runner was first used.
TEST(RealCLIProcessRunnerTest, NoStandardInputSharesOurs) {
    RealCLIProcessRunner runner;
    const CLICommandResult result =
        runner.run("/usr/bin/readlink", {"/proc/self/fd/0"}, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(result.stdout, std::filesystem::read_symlink("/proc/self/fd/0").string() + "\n");
}

// More than a pipe holds, in every direction at once: a runner that reads one stream to its end before the other,
// or writes all the input before reading, stalls here.
TEST(RealCLIProcessRunnerTest, MegabytesFlowThroughEveryStreamWithoutStalling) {
    RealCLIProcessRunner runner;
    // The shell writes all of standard error, about 4 MB, before the first byte of standard
    // output. Waiting for standard output to end first would therefore block both sides.
    const CLICommandResult both =
        runner.run("/bin/sh", {"-c", "seq 1 600000 >&2; seq 1 700000"}, std::nullopt, std::nullopt, 60.0);
    expectSameText(both.stdout, numberLines(700000), "stdout");
    expectSameText(both.stderr, numberLines(600000), "stderr");

    // 8 << 20 is 8388608 bytes, an exact multiple of the 16-byte piece.
    const std::string input = repeated("0123456789abcdef", 8 << 20);
    const CLICommandResult echoed = runner.run("/bin/cat", {}, std::nullopt, input, 60.0);
    expectSameText(echoed.stdout, input, "stdout of cat");

    // The rest of the input meets a closed pipe: EPIPE ends the writing, and no SIGPIPE ends us.
    const CLICommandResult head = runner.run("/usr/bin/head", {"-c", "3"}, std::nullopt, input, 60.0);
    EXPECT_EQ(head.stdout, "012");
    EXPECT_EQ(head.exitCode, 0);
}

// One launch that must fail before the program runs, with the errno value the exception has to
// carry.
struct LaunchCase {
    std::string name;
    std::string executablePath;
    std::vector<std::string> arguments;
    std::optional<Environment> environment;
    int errorNumber;
};

class RealCLIProcessRunnerLaunchTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(RealCLIProcessRunnerLaunchTest, FailsWithTheLaunchError) {
    const LaunchCase& row = GetParam();
    RealCLIProcessRunner runner;
    const auto error = failureOf<CLIProcessLaunchError>(
        [&] { runner.run(row.executablePath, row.arguments, row.environment, std::nullopt, 1.0); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorNumber(), row.errorNumber);
    // The path is reported exactly as passed in, including the row whose path contains a NUL.
    EXPECT_EQ(error->path(), row.executablePath);
}

// The s suffix keeps the bytes after a NUL, which a plain literal would lose on conversion to
// std::string. The value "1\0" "2" is written in two parts because \02 would be read as a single
// octal escape. Names and values with a NUL must be refused, since exec takes C strings and would
// cut them there; a name such as A=B would be read back as A with the value "B=1".
INSTANTIATE_TEST_SUITE_P(
    Table, RealCLIProcessRunnerLaunchTest,
    ::testing::Values(LaunchCase{"missing executable", "/no/such", {}, {}, ENOENT},
                      LaunchCase{"bare name is not looked up on PATH", "sh", {"-c", "true"}, {}, ENOENT},
                      LaunchCase{"file without execute permission", "/etc/passwd", {}, {}, EACCES},
                      LaunchCase{"directory", "/tmp", {}, {}, EACCES},
                      LaunchCase{"NUL in the path", "/bin/echo\0x"s, {}, {}, EINVAL},
                      LaunchCase{"NUL in an argument", "/bin/echo", {"a\0b"s}, {}, EINVAL},
                      LaunchCase{"NUL in a variable name", "/bin/echo", {}, Environment{{"A\0B"s, "1"}}, EINVAL},
                      LaunchCase{"NUL in a variable value",
                                 "/bin/echo",
                                 {},
                                 Environment{{"A", "1\0"
                                                   "2"s}},
                                 EINVAL},
                      LaunchCase{"equals sign in a variable name", "/bin/echo", {}, Environment{{"A=B", "1"}}, EINVAL}),
    test::CaseName());

TEST(RealCLIProcessRunnerTest, LaunchErrorNamesThePathAndTheReason) {
    EXPECT_STREQ(CLIProcessLaunchError(ENOENT, "/no/such").what(), "Cannot launch /no/such: No such file or directory");
}

TEST(RealCLIProcessRunnerTest, TimeOutFailsAfterAboutThatLongNamingTheCommand) {
    RealCLIProcessRunner runner;
    const auto started = Clock::now();
    const auto error =
        failureOf<CLIProcessTimeoutError>([&] { runner.run("/bin/sleep", {"10"}, std::nullopt, std::nullopt, 1.0); });
    const double elapsed = secondsSince(started);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->command(), "/bin/sleep 10");
    EXPECT_EQ(error->timeoutSeconds(), 1.0);
    // The lower bound shows that the limit was honoured. The upper one is below the sleep's own 10
    // seconds, so the command was ended rather than waited for.
    EXPECT_GE(elapsed, 1.0);
    EXPECT_LT(elapsed, 5.0);
}

TEST(RealCLIProcessRunnerTest, TimeOutOfZeroOrLessIsDueAtOnce) {
    RealCLIProcessRunner runner;
    for (const double timeoutSeconds : {0.0, -1.0}) {
        const auto started = Clock::now();
        const auto error = failureOf<CLIProcessTimeoutError>(
            [&] { runner.run("/bin/sleep", {"10"}, std::nullopt, std::nullopt, timeoutSeconds); });
        ASSERT_TRUE(error.has_value()) << timeoutSeconds;
        // The limit is reported as given: -1.0 is not raised to zero.
        EXPECT_EQ(error->timeoutSeconds(), timeoutSeconds);
        EXPECT_LT(secondsSince(started), 5.0) << timeoutSeconds;
    }
}

TEST(RealCLIProcessRunnerTest, CommandIgnoringTheTerminateRequestIsKilledAfterTheGracePeriod) {
    RealCLIProcessRunner runner;
    const auto started = Clock::now();
    const auto error = failureOf<CLIProcessTimeoutError>([&] {
        // An ignored signal stays ignored across exec, so sleep ignores SIGTERM too and only
        // SIGKILL can end it early.
        runner.run("/bin/sh", {"-c", "trap '' TERM; exec /bin/sleep 60"}, std::nullopt, std::nullopt, 0.5);
    });
    const double elapsed = secondsSince(started);
    ASSERT_TRUE(error.has_value());
    // The limit is 0.5 seconds, so nearly all of this time is the grace period between the
    // terminate request and the kill. Staying below 30 seconds shows that the 60-second sleep did
    // not run out.
    EXPECT_GE(elapsed, 5.0);
    EXPECT_LT(elapsed, 30.0);
}

// A command run for a job whose token the test stops once the command has written `ready`.
struct StoppedRunCase {
    std::string name;
    std::string script; // gets the path of the ready file as $1
    // Least time between the stop request and the end of the call; 0.0 sets no lower bound.
    double shortestSeconds;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const StoppedRunCase& row, std::ostream* out) {
    *out << row.name;
}

class RealCLIProcessRunnerStopTest : public ::testing::TestWithParam<StoppedRunCase> {};

TEST_P(RealCLIProcessRunnerStopTest, AStoppedJobsCommandIsEndedAndTheCallSaysStopped) {
    // The process id and case name keep test processes running at the same time from sharing a
    // ready file. A leftover with this name is removed first, as it would trigger the stop too
    // early.
    const std::filesystem::path ready = std::filesystem::temp_directory_path() /
                                        ("pallinor-stop-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::remove(ready);
    std::stop_source stop;
    const auto started = Clock::now();
    std::optional<JobStoppedError> error;
    std::thread job([&] {
        // run() takes no stop token, so the scope has to be open on the thread that makes the
        // call.
        const JobStopScope scope(stop.get_token());
        error = failureOf<JobStoppedError>([&] {
            RealCLIProcessRunner().run("/bin/sh", {"-c", GetParam().script, "sh", ready.string()}, std::nullopt,
                                       std::nullopt, std::nullopt);
        });
    });
    // Waiting for the file ensures that the script has got as far as touch, and so past its trap
    // line where it has one. Stopping earlier could end the shell before it ignores SIGTERM. After
    // 20 seconds the stop is sent regardless, so the join below is still reached.
    while (!std::filesystem::exists(ready) && secondsSince(started) < 20.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto stopped = Clock::now();
    stop.request_stop();
    // Joining comes before reading error, which the job thread writes without a lock.
    job.join();
    const double elapsed = secondsSince(stopped);
    std::filesystem::remove(ready);
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "The operation was stopped.");
    EXPECT_GE(elapsed, GetParam().shortestSeconds);
    // Well inside the time-out's grace: a quit waits for this.
    EXPECT_LT(elapsed, std::chrono::duration<double>(childTerminateGracePeriod).count());
}

// The first script becomes a plain sleep that SIGTERM ends. The second ignores SIGTERM, so its
// call lasts at least one second until the kill.
INSTANTIATE_TEST_SUITE_P(Table, RealCLIProcessRunnerStopTest,
                         ::testing::Values(StoppedRunCase{"ends_on_the_terminate_request",
                                                          "touch \"$1\"; exec /bin/sleep 60", 0.0},
                                           StoppedRunCase{"ignoring_it_is_killed_after_the_short_grace",
                                                          "trap '' TERM; touch \"$1\"; exec /bin/sleep 60", 1.0}),
                         test::CaseName());

TEST(RealCLIProcessRunnerTest, AJobAlreadyStoppedStartsNoCommand) {
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() / ("pallinor-not-started-" + std::to_string(::getpid()));
    std::stop_source stop;
    stop.request_stop();
    const JobStopScope scope(stop.get_token());
    EXPECT_THROW(RealCLIProcessRunner().run("/bin/sh", {"-c", "touch \"$1\"", "sh", marker.string()}, std::nullopt,
                                            std::nullopt, std::nullopt),
                 JobStoppedError);
    // The script's only action is to create this file, so its absence shows that the command never
    // ran.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RealCLIProcessRunnerTest, GrandchildHoldingTheOutputDoesNotHoldTheCall) {
    RealCLIProcessRunner runner;
    const auto started = Clock::now();
    // The background sleep inherits the output pipe and keeps it open for 60 seconds. A runner
    // waiting for end of file would hit the 30-second limit and throw; this one must return once
    // bash has exited, with the echoed process id already collected.
    const CLICommandResult result =
        runner.run("/bin/bash", {"-c", "sleep 60 & echo $!"}, std::nullopt, std::nullopt, 30.0);
    const double elapsed = secondsSince(started);
    const pid_t grandchild = std::atoi(result.stdout.c_str());
    // atoi() gives 0 for text that is not a number, and kill() with 0 would signal the test's own
    // process group, so the test has to stop here in that case.
    ASSERT_GT(grandchild, 0) << result.stdout;
    ::kill(grandchild, SIGTERM);
    EXPECT_EQ(result.stdout, std::to_string(grandchild) + "\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(elapsed, 30.0);
}

TEST(RealCLIProcessRunnerTest, RunShellInheritsTheEnvironmentAndGivesTheExitStatus) {
    RealCLIProcessRunner runner;
    const char* home = std::getenv("HOME");
    const CLICommandResult result = runner.runShell("printf %s \"$HOME\"; exit 7");
    // With HOME unset the shell expands it to nothing, hence the empty string.
    EXPECT_EQ(result.stdout, home == nullptr ? "" : home);
    EXPECT_EQ(result.exitCode, 7);
}

// Each run's pipes stay its own: a pipe end leaked into another thread's child would keep that input open and
// stall its cat, or mix outputs.
TEST(RealCLIProcessRunnerTest, RunsOnParallelThreadsStayIndependent) {
    constexpr int threadCount = 8;
    constexpr int runsPerThread = 10;
    RealCLIProcessRunner runner;
    // One slot per thread, sized before the threads start and not resized, so each thread writes
    // its own element without a lock.
    std::vector<std::string> failures(threadCount);
    {
        // Leaving this block destroys the jthreads, which joins them, so the slots are read only
        // after all 80 runs are over.
        std::vector<std::jthread> threads;
        for (int index = 0; index < threadCount; ++index) {
            // The index is captured by value because the loop changes it while earlier threads are
            // running.
            threads.emplace_back([&, index] {
                const std::string id = "thread-" + std::to_string(index);
                const std::string input = repeated(id + ";", 256 << 10);
                // An exception leaving the thread function would terminate the whole test program,
                // so it is turned into a failure text instead.
                try {
                    for (int run = 0; run < runsPerThread; ++run) {
                        const CLICommandResult result =
                            runner.run("/bin/sh", {"-c", "/bin/cat; printf %s \"$RUN\" >&2"}, Environment{{"RUN", id}},
                                       input, 60.0);
                        if (result.stdout != input || result.stderr != id || result.exitCode != 0) {
                            failures[index] = "run " + std::to_string(run) + " got stderr \"" + result.stderr +
                                              "\" and " + std::to_string(result.stdout.size()) + " bytes";
                            return;
                        }
                    }
                } catch (const std::exception& error) {
                    failures[index] = error.what();
                }
            });
        }
    }
    for (int index = 0; index < threadCount; ++index) {
        EXPECT_EQ(failures[index], "") << "thread " << index;
    }
}

} // namespace
} // namespace pallinor
