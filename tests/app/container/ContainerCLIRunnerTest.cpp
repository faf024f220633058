/*
 * Runs ContainerCLI's one-shot calls against the fake program and checks what comes back and what
 * the fake received. A test sets fault rules where it needs a certain failure, makes the call,
 * then looks at the result or the CommandExecutionError and, in some tests, at the recorded calls.
 * run throws on a non-zero status, execute returns it, and a program that cannot be started has an
 * error type of its own. The shell test at the end goes without the fake.
 */
#include "app/container/ContainerCLI.h"

#include "ContainerCLIFakeTest.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using test::fakeContainerPath;
using ::testing::HasSubstr;
using ::testing::Not;

class ContainerCLIRunnerTest : public test::ContainerCLIFakeTest {};

TEST_F(ContainerCLIRunnerTest, RunReturnsTheStandardOutputExactly) {
    EXPECT_EQ(ContainerCLI::run({"--version"}), "container CLI version 0.0.0-fake (build: test)\n");
    // The record holds the arguments alone, without the program's path.
    EXPECT_EQ(recordedCalls(), (std::vector<std::vector<std::string>>{{"--version"}}));
}

// One row of the failure table: the fault given to the fake, and the status and message the
// resulting error must have.
struct FailureCase {
    std::string name;
    Json fault;
    std::int32_t exitCode;
    std::string description; // "<command>" stands for the runner command
};

// Adds the table parameter to the fake's fixture, so that each row runs with its own setup and
// teardown.
class ContainerCLIRunFailureTest : public test::ContainerCLIFakeTest,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ContainerCLIRunFailureTest, DescribesTheFailure) {
    setFaults(Json::array({GetParam().fault}));
    // The error names the command as the full path and the arguments joined by blanks; none of
    // these arguments needs quoting.
    const std::string command = fakeContainerPath() + " image pull web:1";
    std::string description = GetParam().description;
    // The fake's path is known only at run time, so the table carries a marker of nine characters,
    // which is swapped for the command here.
    if (description.starts_with("<command>")) {
        description.replace(0, 9, command);
    }
    try {
        ContainerCLI::run({"image", "pull", "web:1"});
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        EXPECT_EQ(error.exitCode(), GetParam().exitCode);
        EXPECT_EQ(error.command(), command);
        EXPECT_STREQ(error.what(), description.c_str());
    }
}

// Standard error, trimmed, becomes the message when something is left of it. Blank text such as "
// \n\t" trims to nothing and gives the same generic sentence as no text at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerCLIRunFailureTest,
    ::testing::Values(FailureCase{"one_word_stderr_is_the_description",
                                  {{"argvPrefix", {"image", "pull"}}, {"exit", 3}, {"stderr", "word\n"}},
                                  3,
                                  "word"},
                      FailureCase{"blank_stderr_names_the_command",
                                  {{"argvPrefix", {"image"}}, {"exit", 2}, {"stderr", " \n\t"}},
                                  2,
                                  "<command> failed with exit code 2."},
                      FailureCase{"empty_stderr_names_the_command",
                                  {{"argvPrefix", {"image"}}, {"exit", 2}},
                                  2,
                                  "<command> failed with exit code 2."}),
    test::CaseName());

TEST_F(ContainerCLIRunnerTest, TheFakesOwnErrorIsTheTrimmedStandardError) {
    try {
        ContainerCLI::run({"start", "nope"});
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        EXPECT_STREQ(error.what(), "Error: container 'nope' not found");
        // The message is trimmed, but the stored standard error keeps its line end.
        EXPECT_EQ(error.stderrText(), "Error: container 'nope' not found\n");
    }
}

TEST_F(ContainerCLIRunnerTest, ATimeOutIsStatus124AndPassesStandardInput) {
    // The fake waits ten seconds against a limit of one, so the time-out is certain. "once" limits
    // the rule to the first login, which lets the same command succeed further down.
    setFaults(Json::array({{{"argvPrefix", {"registry", "login"}}, {"delayMs", 10000}, {"once", true}}}));
    const std::vector<std::string> login{"registry", "login", "--username", "octo", "--password-stdin", "ghcr.io"};
    try {
        ContainerCLI::run(login, "pw\n", 1.0);
        FAIL() << "no time-out";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        EXPECT_EQ(error.exitCode(), 124);
        // The standard error is the runner's own text, with the limit of 1.0 written without
        // decimals.
        EXPECT_EQ(error.stderrText(), "Timed out after 1 seconds.");
        EXPECT_EQ(error.command(), fakeContainerPath() + " registry login --username octo --password-stdin ghcr.io");
    }
    // The once-rule is used up: the login now succeeds and the fake saw the password on its standard input.
    EXPECT_EQ(ContainerCLI::run(login, "pw\n", 5.0), "Login succeeded\n");
    EXPECT_EQ(recordedCallRecords().back()["stdin"], "pw\n");
}

TEST_F(ContainerCLIRunnerTest, ExecuteReturnsANonZeroStatus) {
    // The same kind of failure that makes run throw is returned here as a plain result.
    const CLICommandResult result = ContainerCLI::execute({"inspect", "nope"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stderr, "Error: container 'nope' not found\n");
}

TEST_F(ContainerCLIRunnerTest, EnvironmentValuesNeverReachTheErrorButDoReachTheCommand) {
    try {
        // The image does not exist, so the command fails and yields an error to look at. The three
        // arguments cover the spellings "--env X", "-e X" and "--env=X".
        ContainerCLI::run({"run", "--env", "TOKEN=s3cret", "-e", "B=2", "--env=C=3", "missing:1"});
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        // Only the part after the variable's own "=" is replaced, so names stay readable; in
        // "--env=C=3" the first "=" belongs to the option.
        EXPECT_EQ(error.command(),
                  fakeContainerPath() + " run --env TOKEN=<redacted> -e B=<redacted> --env=C=<redacted> missing:1");
        EXPECT_THAT(error.what(), Not(HasSubstr("s3cret")));
    }
    // Index 2 follows "run" and "--env": the fake got the real value, so the redaction touches
    // only the error's text.
    EXPECT_EQ(recordedCalls().back()[2], "TOKEN=s3cret");
}

TEST_F(ContainerCLIRunnerTest, AnExecutableThatCannotStartThrowsTheLaunchError) {
    // Replaces the path set by the fixture, whose TearDown puts the default back.
    ContainerCLI::setContainerRuntimePath((stateDirectory() / "no-such-container").string());
    EXPECT_THROW(ContainerCLI::run({"--version"}), CLIProcessLaunchError);
}

TEST_F(ContainerCLIRunnerTest, ShellCommands) {
    // Set in the test's own environment, which the shell inherits; the listing shows the value in
    // double quotes.
    setenv("PALLINOR_SHELL_PROBE", "probe value", 1);
    EXPECT_THAT(ContainerCLI::executeShellCommand("export"), HasSubstr("PALLINOR_SHELL_PROBE=\"probe value\""));
    unsetenv("PALLINOR_SHELL_PROBE");
    try {
        ContainerCLI::executeShellCommand("no_such_command_pallinor");
        FAIL() << "no error";
    } catch (const ContainerCLI::CommandExecutionError& error) {
        // 127 is the shell's status for an unknown command. The error names the command text as
        // given, without the shell that ran it.
        EXPECT_EQ(error.exitCode(), 127);
        EXPECT_EQ(error.command(), "no_such_command_pallinor");
        EXPECT_THAT(error.what(), HasSubstr("command not found"));
    }
}

} // namespace
} // namespace pallinor
