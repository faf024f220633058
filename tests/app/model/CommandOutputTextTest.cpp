/*
 * Checks how the two output streams and the exit code of a command are joined into one text, and
 * which short status is shown for it.
 */
#include "app/model/CommandOutputText.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

struct OutputRow {
    std::string name;
    std::string standardOutput;
    std::string standardError;
    std::int32_t exitCode;
    std::string expected;
};

void PrintTo(const OutputRow& row, std::ostream* out) {
    *out << row.name;
}

class CommandOutputTextTest : public ::testing::TestWithParam<OutputRow> {};

TEST_P(CommandOutputTextTest, FormatsTheParts) {
    EXPECT_EQ(formatCommandOutput(GetParam().standardOutput, GetParam().standardError, GetParam().exitCode),
              GetParam().expected);
}

// Both streams are trimmed, and standard error that is blank after that is left out. The exit code
// is added only when it is not 0, and an empty line separates the parts.
const OutputRow outputRows[] = {
    {"one_word", "hi\n", "", 0, "hi"},
    {"nothing_with_status_2", "", " \n", 2, "Command completed with no output.\n\nExit code: 2"},
    {"stderr_alone", "", "\n oops \n", 0, "stderr:\noops"},
    {"both_and_a_status", "  out\nmore\n", "err\n", 7, "out\nmore\n\nstderr:\nerr\n\nExit code: 7"},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandOutputTextTest, ::testing::ValuesIn(outputRows), CaseName());

// While the command runs, its exit code and output are ignored. Afterwards a known exit code wins,
// and only without one does the output decide.
TEST(CommandStatusTextTest, RunningThenTheStatusThenTheOutput) {
    EXPECT_EQ(commandStatusText(true, 0, "x"), "Running command...");
    EXPECT_EQ(commandStatusText(false, 0, ""), "Exit code: 0");
    EXPECT_EQ(commandStatusText(false, std::nullopt, "x"), "Command completed");
    EXPECT_EQ(commandStatusText(false, std::nullopt, ""), "No command output yet");
}

} // namespace
} // namespace pallinor::test
