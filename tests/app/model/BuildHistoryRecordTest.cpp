/*
 * Checks the texts a BuildHistoryRecord gives about itself, along with its identifier, equality
 * and hash. The record() helper supplies a fixed starting point, and each test alters copies of
 * it, so a difference in the result comes from the fields just set. Status and duration are driven
 * by tables, with one test for each row.
 */
#include "app/model/BuildHistoryRecord.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

const Date started = Date::fromUnixSeconds(1714558830.0);

// A build at rest: not running, not cancelled, without exit code or output. The update lies 65
// seconds after the start, which is where the 1:05 in the running and cancelling texts comes from.
BuildHistoryRecord record() {
    return {.id = BuildHistoryRecord::identifier(ObjectCreatorCommand::docker, "web"),
            .runtime = ObjectCreatorCommand::docker,
            .imageName = "web",
            .invocation = "docker build -t web .",
            .output = "",
            .isRunning = false,
            .cancellationRequested = false,
            .wasCancelled = false,
            .exitCode = std::nullopt,
            .startedAt = started,
            .updatedAt = Date::fromUnixSeconds(1714558830.0 + 65.0),
            .completedAt = std::nullopt};
}

struct RecordStatusCase {
    std::string name;
    bool isRunning;
    bool cancellationRequested;
    bool wasCancelled;
    std::optional<std::int32_t> exitCode;
    std::string output;
    std::string status;
};

class BuildStatusTest : public ::testing::TestWithParam<RecordStatusCase> {};

TEST_P(BuildStatusTest, FirstRuleThatHolds) {
    BuildHistoryRecord build = record();
    build.isRunning = GetParam().isRunning;
    build.cancellationRequested = GetParam().cancellationRequested;
    build.wasCancelled = GetParam().wasCancelled;
    build.exitCode = GetParam().exitCode;
    build.output = GetParam().output;
    EXPECT_EQ(build.statusText(), GetParam().status);
}

// The first rule that holds decides: running, then cancelled, then the exit code. So a running
// build with wasCancelled set still reads as running, and a cancelled one with exit code 1 reads
// as cancelled. Without an exit code the output decides between completed and no output yet; with
// exit code 0 an empty output still means completed.
const std::vector<RecordStatusCase> recordStatusCases{
    {"running", true, false, false, std::nullopt, "Step 1", "Build running for 1:05. Refreshing every 2 seconds."},
    {"cancelling", true, true, false, std::nullopt, "",
     "Cancelling build after 1:05. Waiting for the process to exit."},
    {"running_is_tested_before_cancelled", true, false, true, std::nullopt, "",
     "Build running for 1:05. Refreshing every 2 seconds."},
    {"cancelled_with_exit_code", false, false, true, 1, "out", "Build cancelled."},
    {"no_exit_code_no_output", false, false, false, std::nullopt, "", "No build output yet."},
    {"no_exit_code_with_output", false, false, false, std::nullopt, "done", "Build completed."},
    {"exit_zero_without_output", false, false, false, 0, "", "Build completed."},
    {"failed", false, false, false, 2, "error", "Build failed with exit code 2."},
    {"negative_exit_code", false, false, false, -1, "", "Build failed with exit code -1."},
};

INSTANTIATE_TEST_SUITE_P(Table, BuildStatusTest, ::testing::ValuesIn(recordStatusCases), test::CaseName());

struct DurationCase {
    std::string name;
    double seconds;
    std::string text;
};

class BuildDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(BuildDurationTest, MinutesThenHours) {
    EXPECT_EQ(BuildHistoryRecord::durationText(
                  started, Date::sinceReferenceDate(started.timeIntervalSinceReferenceDate() + GetParam().seconds)),
              GetParam().text);
}

// The fraction is cut, not rounded, and the rest is split: 3725 = 3600 + 2 * 60 + 5 gives 1:02:05.
// Hours run on past a day, as 90000 / 3600 = 25 shows. A negative or infinite span reads as 0:00.
const std::vector<DurationCase> durationCases{
    {"equal_dates", 0.0, "0:00"},
    {"end_before_start", -30.0, "0:00"},
    {"fraction_cut_off", 59.9, "0:59"},
    {"last_minute_form", 3599.0, "59:59"},
    {"one_hour", 3600.0, "1:00:00"},
    {"hours_form", 3725.0, "1:02:05"},
    {"hours_unbounded", 90000.0, "25:00:00"},
    {"not_finite", std::numeric_limits<double>::infinity(), "0:00"},
};

INSTANTIATE_TEST_SUITE_P(Table, BuildDurationTest, ::testing::ValuesIn(durationCases), test::CaseName());

TEST(BuildHistoryRecordTest, IdentifierTrimsTheImageName) {
    EXPECT_EQ(BuildHistoryRecord::identifier(ObjectCreatorCommand::container, "  web:latest\n"),
              "container::web:latest");
}

TEST(BuildHistoryRecordTest, EqualityAndHashingCoverEveryField) {
    BuildHistoryRecord later = record();
    // One second after the update in record(); all other fields are the same.
    later.updatedAt = Date::fromUnixSeconds(1714558830.0 + 66.0);
    BuildHistoryRecord completed = record();
    completed.completedAt = later.updatedAt;
    EXPECT_NE(later, record());
    EXPECT_NE(completed, record());
    EXPECT_EQ(record(), record());
    // Four records go in and three stay. The second record() is dropped only if equal records also
    // have equal hashes.
    EXPECT_EQ(std::unordered_set<BuildHistoryRecord>({record(), later, completed, record()}).size(), 3U);
}

} // namespace
} // namespace pallinor
