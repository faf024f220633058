/*
 * Checks the text that a CommandExecutionError presents through what(). Trimmed standard error
 * wins; when nothing is left after trimming, the message is built from the command and the exit
 * code instead. The time-out wording is a separate static helper and is tested on its own.
 */
#include "app/process/CommandExecutionError.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Each row supplies the standard error and exit code for one fixed command, plus the exact text
// wanted from what().
struct DescriptionCase {
    const char* name;
    const char* stderrText;
    int exitCode;
    const char* expected;
};

class CommandExecutionErrorTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(CommandExecutionErrorTest, DescribesItself) {
    const CommandExecutionError error("docker rm -f web", GetParam().exitCode, GetParam().stderrText);
    EXPECT_STREQ(error.what(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandExecutionErrorTest,
                         ::testing::Values(DescriptionCase{"trimmed standard error", "  denied\n", 3, "denied"},
                                           DescriptionCase{"empty standard error names the command", "", 2,
                                                           "docker rm -f web failed with exit code 2."},
                                           DescriptionCase{"white space only counts as empty", " \n\t\r\n", 1,
                                                           "docker rm -f web failed with exit code 1."}),
                         test::CaseName());

TEST(CommandExecutionErrorTimeoutTest, NamesWholeSeconds) {
    EXPECT_EQ(CommandExecutionError::timeoutMessage(5), "Timed out after 5 seconds.");
    // Fractions are cut off, not rounded: 2.9 becomes 2.
    EXPECT_EQ(CommandExecutionError::timeoutMessage(2.9), "Timed out after 2 seconds.");
}

} // namespace
} // namespace pallinor
