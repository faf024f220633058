/*
 * Checks how BuildHistoryBook records the output of builds. begin() opens a session and writes a
 * header, appendOutput() adds to a buffer, flush() brings the buffered text into the record, and
 * complete() adds the footer and ends the session. The header, footer and marker texts are pinned
 * word for word once, so the session tests can compose their expected output from the same
 * functions. GoogleTest builds the fixture anew for each test, so no records carry over.
 */
#include "app/model/BuildHistoryBook.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

using R = ObjectCreatorCommand;

// The two moments are 65 seconds apart, so a field filled from the wrong one shows.
const Date started = Date::fromUnixSeconds(1752000000); // 2025-07-08T18:40:00Z
const Date later = Date::fromUnixSeconds(1752000065);   // 2025-07-08T18:41:05Z

TEST(BuildHistoryBookTest, TheTextsAreExact) {
    EXPECT_EQ(BuildHistoryBook::header(R::container, "app:1", "container build -t app:1 .", started),
              "=== Container build: app:1 ===\nStarted: 2025-07-08T18:40:00Z\nCommand: container build -t app:1 .\n");
    EXPECT_EQ(BuildHistoryBook::footer(BuildCompleted{}, later), "=== Build completed at 2025-07-08T18:41:05Z ===\n");
    EXPECT_EQ(BuildHistoryBook::footer(BuildCancelled{}, later), "=== Build cancelled at 2025-07-08T18:41:05Z ===\n");
    EXPECT_EQ(BuildHistoryBook::footer(BuildFailed{3}, later),
              "=== Build failed (exit code 3) at 2025-07-08T18:41:05Z ===\n");
    EXPECT_EQ(BuildHistoryBook::cancellationMarker(later),
              "=== Cancellation requested at 2025-07-08T18:41:05Z ===\n");
}

struct TargetRow {
    std::string name;
    R runtime;
    std::vector<std::string> tags;
    std::string context;
    std::vector<BuildHistoryTarget> expected;
};

// Shows a row by its name on failure, where GoogleTest would otherwise dump its bytes.
void PrintTo(const TargetRow& row, std::ostream* out) {
    *out << row.name;
}

class BuildHistoryTargetsTest : public ::testing::TestWithParam<TargetRow> {};

TEST_P(BuildHistoryTargetsTest, MakesTheTargets) {
    EXPECT_EQ(BuildHistoryBook::makeTargets(GetParam().runtime, GetParam().tags, GetParam().context),
              GetParam().expected);
}

// Tags are trimmed, then blanks and repeats are dropped, so the four entries of the first row
// leave app:1 and app:2. When none is left, the last folder of the context gives the name, and for
// "/", which has no such folder, the runtime does. The id is the runtime, two colons and the
// display name.
const TargetRow targetRows[] = {
    {"padded_and_plain_tag_make_one", R::container, {" app:1 ", "app:1", "", "app:2"}, "/x",
     {{"container::app:1", "app:1"}, {"container::app:2", "app:2"}}},
    {"no_tags_name_the_context_folder", R::container, {}, "/work/demo", {{"container::demo (untagged)", "demo (untagged)"}}},
    {"no_folder_names_the_runtime", R::docker, {"  "}, "/", {{"docker::Docker build", "Docker build"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, BuildHistoryTargetsTest, ::testing::ValuesIn(targetRows), CaseName());

class BuildHistorySessionTest : public ::testing::Test {
protected:
    void begin() {
        // One string serves both as session id and as the id of the only target; after a move the
        // two differ.
        book.begin("container::app:1", R::container, {{"container::app:1", "app:1"}}, "build", started);
    }
    // at() throws when the record does not exist, so begin() has to come first.
    const BuildHistoryRecord& record() const { return book.records().at("container::app:1"); }
    const std::string header = BuildHistoryBook::header(R::container, "app:1", "build", started);
    BuildHistoryBook book;
    const std::vector<std::string> ids{"container::app:1"};
};

TEST_F(BuildHistorySessionTest, OutputStaysInTheBufferUntilAFlush) {
    begin();
    book.appendOutput("Step 1\n", ids);
    EXPECT_EQ(record().output, header);
    EXPECT_TRUE(book.flush(ids, later));
    EXPECT_EQ(record().output, header + "Step 1\n");
    EXPECT_EQ(record().updatedAt, later);
    book.complete(ids.front(), ids, BuildCompleted{}, later);
    // Right after the line break: no empty line before the footer.
    EXPECT_EQ(record().output, header + "Step 1\n" + BuildHistoryBook::footer(BuildCompleted{}, later));
    EXPECT_EQ(record().exitCode, 0);
    EXPECT_FALSE(record().isRunning);
    EXPECT_FALSE(book.buffer(ids.front()));
    // Completing has dropped the buffer, so a further flush finds nothing to bring over and
    // returns false.
    EXPECT_FALSE(book.flush(ids, later));
}

TEST_F(BuildHistorySessionTest, CancellingTwiceMarksOnceAndEndsCancelled) {
    begin();
    book.appendOutput("Step 1", ids);
    // Cancelling brings the buffered text into the record without a flush. "Step 1" has no line
    // break, so one is added to put the marker on its own line. The second request still returns
    // true but adds no second marker.
    EXPECT_TRUE(book.requestCancellation(ids.front(), later));
    EXPECT_TRUE(book.requestCancellation(ids.front(), later));
    const std::string marked = header + "Step 1\n" + BuildHistoryBook::cancellationMarker(later);
    EXPECT_EQ(record().output, marked);
    EXPECT_TRUE(record().cancellationRequested);
    EXPECT_TRUE(book.isCancelled(ids.front()));
    book.complete(ids.front(), ids, BuildCancelled{}, later);
    EXPECT_TRUE(record().wasCancelled);
    // A cancelled build has no exit code, and the pending request is cleared once the build has
    // ended.
    EXPECT_FALSE(record().exitCode);
    EXPECT_FALSE(record().cancellationRequested);
    EXPECT_FALSE(book.isCancelled(ids.front()));
    // Ended: nothing to cancel.
    EXPECT_FALSE(book.requestCancellation(ids.front(), later));
}

TEST_F(BuildHistorySessionTest, AFailureAlreadyInTheOutputAddsNoLine) {
    begin();
    book.appendOutput("Error: build failed\n", ids);
    // Once trimmed, this message is already in the output, so it is skipped. The next one is new
    // and gets the "Error: " prefix and a line break.
    book.appendFailure(" Error: build failed\n", ids);
    book.appendFailure("disk full", ids);
    book.complete(ids.front(), ids, BuildFailed{3}, later);
    EXPECT_EQ(record().output, header + "Error: build failed\nError: disk full\n" +
                                   BuildHistoryBook::footer(BuildFailed{3}, later));
    EXPECT_EQ(record().exitCode, 3);
}

TEST_F(BuildHistorySessionTest, ASecondBuildKeepsTheEarlierOutputAbove) {
    begin();
    book.complete(ids.front(), ids, BuildCompleted{}, later);
    // This has to be a copy, because the next begin() extends the same record.
    const std::string first = record().output;
    EXPECT_EQ(first, header + BuildHistoryBook::footer(BuildCompleted{}, later));
    begin();
    EXPECT_EQ(record().output, first + "\n\n" + header);
}

TEST_F(BuildHistorySessionTest, AMoveMergesBehindTheExistingRecordAndKeepsItsRuntime) {
    book.begin("docker::app", R::docker, {{"docker::app", "app"}}, "old", started);
    book.complete("docker::app", {"docker::app"}, BuildCompleted{}, later);
    const std::string existing = book.records().at("docker::app").output;
    book.begin("container::demo (untagged)", R::container, {{"container::demo (untagged)", "demo (untagged)"}},
               "new", started);
    book.appendOutput("moved\n", {"container::demo (untagged)"});
    // Read before any flush, so this is the header alone; the appended line is still only in the
    // buffer.
    const std::string moved = book.records().at("container::demo (untagged)").output;
    EXPECT_TRUE(book.move("container::demo (untagged)", "docker::app", "app"));
    EXPECT_FALSE(book.records().contains("container::demo (untagged)"));
    const BuildHistoryRecord& merged = book.records().at("docker::app");
    EXPECT_EQ(merged.output, existing + "\n\n" + moved);
    EXPECT_EQ(merged.runtime, R::docker);
    EXPECT_EQ(merged.imageName, "app");
    // The buffer holds the whole text of the session, header included, and that header keeps the
    // runtime and image name the build began with.
    EXPECT_EQ(*book.buffer("docker::app"), BuildHistoryBook::header(R::container, "demo (untagged)", "new", started) +
                                               "moved\n");
    // The record has a new id, but the session keeps the one it was begun with.
    EXPECT_EQ(*book.sessionOf("docker::app"), "container::demo (untagged)");
    // A move onto itself, or from an id without a record, returns false.
    EXPECT_FALSE(book.move("docker::app", "docker::app", "app"));
    EXPECT_FALSE(book.move("container::none", "docker::app", "app"));
}

} // namespace
} // namespace pallinor::test
