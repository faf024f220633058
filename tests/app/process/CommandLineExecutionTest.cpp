/*
 * Runs real commands through the executeCommandLine() layer and checks how it reports trouble. A
 * time-out surfaces as a CommandExecutionError, while a non-zero exit comes back as an ordinary
 * result that requireSuccess() turns into an exception under a command name chosen by the caller.
 */
#include "app/process/CommandLineExecution.h"

#include "app/process/RealCLIProcessRunner.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

TEST(CommandLineExecutionTest, TimeOutBecomesExitStatus124WithTheRunnersCommand) {
    RealCLIProcessRunner runner;
    try {
        executeCommandLine(runner, "/bin/sleep", {"10"}, std::nullopt, 0.2);
        FAIL() << "no time-out";
    } catch (const CommandExecutionError& error) {
        EXPECT_EQ(error.command(), "/bin/sleep 10");
        EXPECT_EQ(error.exitCode(), 124);
        // The limit of 0.2 seconds is shown in whole seconds, hence 0.
        EXPECT_EQ(error.stderrText(), "Timed out after 0 seconds.");
    }
}

TEST(CommandLineExecutionTest, NonZeroStatusIsReturnedAndRequireSuccessThrowsIt) {
    RealCLIProcessRunner runner;
    const CLICommandResult result = executeCommandLine(runner, "/bin/sh", {"-c", "echo out; echo word >&2; exit 3"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.stdout, "out\n");
    try {
        requireSuccess(result, "container run x");
        FAIL() << "no error";
    } catch (const CommandExecutionError& error) {
        // Standard error was "word\n"; what() gives it trimmed.
        EXPECT_STREQ(error.what(), "word");
        EXPECT_EQ(error.command(), "container run x");
        EXPECT_EQ(error.exitCode(), 3);
    }
    EXPECT_EQ(requireSuccess({"fine\n", "", 0}, "x"), "fine\n");
}

TEST(CommandLineExecutionTest, CommandTextIsUnquoted) {
    EXPECT_EQ(commandLineText("docker", {"exec", "web", "echo hi"}), "docker exec web echo hi");
    EXPECT_EQ(commandLineText("docker", {}), "docker");
}

} // namespace
} // namespace pallinor
