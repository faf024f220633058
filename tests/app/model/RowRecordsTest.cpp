/*
 * Checks how the row records derive and compare their values. Two tables cover the byte count read
 * from an image's size text and the button offered for a container's state; plain tests cover
 * creator sorting, creator parsing, and equality and hashing of the six row types. The comparison
 * test feeds a base row and variants with one field changed into a shared template, which expects
 * them to stay distinct in a set. Many rows there are built by position, so they depend on the
 * order in which the structs declare their fields.
 */
#include "app/model/ContainerRow.h"
#include "app/model/ImageRow.h"
#include "app/model/MachineRow.h"
#include "app/model/NetworkRow.h"
#include "app/model/RegistryRow.h"
#include "app/model/VolumeRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

struct SizeCase {
    std::string name;
    std::string text;
    std::int64_t bytes;
};

class ImageSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizeTest, ParsesTheLeadingNumberTimesTheDecimalUnit) {
    // The same text goes through the static parser and through a row's sizeBytes, so the two have
    // to agree for each case.
    EXPECT_EQ(ImageRow::parseSizeBytes(GetParam().text), GetParam().bytes);
    EXPECT_EQ(ImageRow{.size = GetParam().text}.sizeBytes(), GetParam().bytes);
}

// The number is multiplied by a decimal unit and cut to a whole count: 1.5 GB is 1.5 x
// 1,000,000,000. A comma is a decimal mark, so "1,234 bytes" is 1.234 and gives 1. "GiB"
// multiplies by one, so 1.5 gives 1. Leading spaces, tabs and no-break spaces (C2 A0) are skipped,
// but a line break is not, which gives 0. 99999999999 TB would be about 10^23, above the 64-bit
// limit of about 9.2 x 10^18, so the result stays at that limit; 400 nines exceed even the range
// of a double.
const std::vector<SizeCase> sizeCases{
    {"point_fraction", "1.5 GB", 1'500'000'000},
    {"comma_fraction", "1,5 GB", 1'500'000'000},
    {"plain_bytes", "512 bytes", 512},
    {"megabytes", "12 MB", 12'000'000},
    {"unit_in_any_case", "0.5 kB", 500},
    {"leading_blanks", "  2 TB", 2'000'000'000'000},
    {"no_break_space_and_tab_are_blanks", "\xC2\xA0\t3 kb\xC2\xA0", 3'000},
    {"unit_without_space", "7MB", 7'000'000},
    {"binary_unit_counts_one", "1.5 GiB", 1},
    {"comma_is_never_a_thousands_separator", "1,234 bytes", 1},
    {"no_leading_digit", "Zero KB", 0},
    {"empty_text", "", 0},
    {"leading_line_break", "\n5 MB", 0},
    {"point_without_digits_after_it", "5. GB", 5},
    {"beyond_64_bits_gives_the_largest_value", "99999999999 TB", std::numeric_limits<std::int64_t>::max()},
    {"overlong_digit_run_gives_the_largest_value", std::string(400, '9'), std::numeric_limits<std::int64_t>::max()},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageSizeTest, ::testing::ValuesIn(sizeCases), test::CaseName());

// A state without a button has neither symbol nor label; both are then nullopt.
struct StateCase {
    std::string name;
    std::string state;
    bool isStopped;
    std::optional<std::string> symbol;
    std::optional<std::string> label;
};

class ContainerStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(ContainerStateTest, GivesTheButtonOfTheState) {
    const ContainerRow row{.id = "c1", .state = GetParam().state};
    EXPECT_EQ(row.isStopped(), GetParam().isStopped);
    // The table has no column for isRunning: it must be true exactly when the symbol is the pause
    // one. An empty optional compares unequal to the text, so states without a button expect
    // false.
    EXPECT_EQ(row.isRunning(), GetParam().symbol == "pause.fill");
    EXPECT_EQ(row.actionSymbol(), GetParam().symbol);
    EXPECT_EQ(row.actionLabel(), GetParam().label);
}

// The two state checks treat blanks differently. " Exited " and "created\n" still count as
// stopped, while " running " matches neither check and gets no button. Letter case is ignored by
// both.
const std::vector<StateCase> stateCases{
    {"running_stops", "running", false, "pause.fill", "Stop container"},
    {"running_in_capitals_stops", "RUNNING", false, "pause.fill", "Stop container"},
    {"running_with_blanks_has_no_button", " running ", false, std::nullopt, std::nullopt},
    {"exited_with_blanks_starts", " Exited ", true, "play.fill", "Start container"},
    {"stopped_starts", "stopped", true, "play.fill", "Start container"},
    {"created_with_a_line_break_starts", "created\n", true, "play.fill", "Start container"},
    {"paused_has_no_button", "paused", false, std::nullopt, std::nullopt},
    {"empty_state_has_no_button", "", false, std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, ContainerStateTest, ::testing::ValuesIn(stateCases), test::CaseName());

TEST(RowRecordsTest, CreatorSortKeyPutsAbsentFirstThenContainerThenDocker) {
    // The rows start in the reverse of the expected order, so the test passes only if the sort
    // really moves them.
    std::vector<ContainerRow> rows{{.id = "d", .creatorCommand = ObjectCreatorCommand::docker},
                                   {.id = "c", .creatorCommand = ObjectCreatorCommand::container},
                                   {.id = "none"}};
    // An absent creator has the key "", which sorts before "container", and that before "docker".
    std::stable_sort(rows.begin(), rows.end(), [](const ContainerRow& left, const ContainerRow& right) {
        return left.creatorSortKey() < right.creatorSortKey();
    });
    EXPECT_EQ(rows[0].id, "none");
    EXPECT_EQ(rows[1].id, "c");
    EXPECT_EQ(rows[2].id, "d");
    EXPECT_EQ((ImageRow{.creatorCommand = ObjectCreatorCommand::docker}.creatorSortKey()), "docker");
    EXPECT_EQ(ImageRow{}.creatorSortKey(), "");
}

// Here nothing is folded or trimmed, unlike the container states above: a capital or a leading
// blank already gives nullopt.
TEST(RowRecordsTest, CreatorIsBuiltOnlyFromItsExactRawText) {
    EXPECT_EQ(objectCreatorCommandFromRawValue("container"), ObjectCreatorCommand::container);
    EXPECT_EQ(objectCreatorCommandFromRawValue("docker"), ObjectCreatorCommand::docker);
    EXPECT_EQ(objectCreatorCommandFromRawValue("Docker"), std::nullopt);
    EXPECT_EQ(objectCreatorCommandFromRawValue(" docker"), std::nullopt);
    EXPECT_EQ(objectCreatorCommandFromRawValue(""), std::nullopt);
}

// Every field takes part in equality and hashing: a set keeps rows that differ in one field only.
template<class Row>
void expectEveryFieldCounts(const Row& base, const std::vector<Row>& changedInOneField) {
    // The set starts with the base row, so it reaches the number of changed rows plus one only if
    // no two of all these rows compare equal. Listing the same variant twice would therefore fail
    // too.
    std::unordered_set<Row> set{base};
    for (const Row& changed : changedInOneField) {
        EXPECT_NE(changed, base);
        set.insert(changed);
    }
    EXPECT_EQ(set.size(), changedInOneField.size() + 1);
    // Looks the base row up again by hash and equality once its near twins are in the set.
    EXPECT_EQ(set.count(base), 1U);
}

TEST(RowRecordsTest, EqualityAndHashingCoverEveryField) {
    const ImageRow image{"i", "n", "c", "m", "1 MB", 1, "{}", ObjectCreatorCommand::docker};
    // Copies the image, lets the callback alter the copy and returns it, so each variant starts
    // from the same untouched base.
    auto imageWith = [&](auto change) {
        ImageRow row = image;
        change(row);
        return row;
    };
    // One variant for each of the eight fields set above. The raw JSON counts as text: "{ }" and
    // "{}" mean the same JSON but make different rows.
    expectEveryFieldCounts(
        image,
        {imageWith([](ImageRow& r) { r.id = "x"; }), imageWith([](ImageRow& r) { r.name = "x"; }),
         imageWith([](ImageRow& r) { r.created = "x"; }), imageWith([](ImageRow& r) { r.mediaType = "x"; }),
         imageWith([](ImageRow& r) { r.size = "x"; }), imageWith([](ImageRow& r) { r.variantCount = 2; }),
         imageWith([](ImageRow& r) { r.rawJSON = "{ }"; }), imageWith([](ImageRow& r) { r.creatorCommand.reset(); })});

    // From here on the rows are filled by position. Swapping two fields of the same type in a
    // struct would still compile, but would change which field a variant puts to the test.
    const ContainerRow container{"i", "img", "net", "c", "s", "running", "{}", std::nullopt};
    expectEveryFieldCounts(container,
                           {ContainerRow{"i", "img", "net", "c", "s", "running", "{}", ObjectCreatorCommand::container},
                            ContainerRow{"i", "img", "net", "c", "s", "running", "[]", std::nullopt},
                            ContainerRow{"i", "img", "net", "c", "t", "running", "{}", std::nullopt}});
    const NetworkRow network{"i", "n", "nat", "a", "b", "c", std::nullopt};
    expectEveryFieldCounts(network, {NetworkRow{"i", "n", "nat", "a", "b", "d", std::nullopt},
                                     NetworkRow{"i", "n", "nat", "a", "x", "c", std::nullopt}});
    const VolumeRow volume{"i", "n", "local", "1 GB", "a=b", ObjectCreatorCommand::docker};
    expectEveryFieldCounts(volume, {VolumeRow{"i", "n", "local", "1 GB", "a=c", ObjectCreatorCommand::docker}});
    // The variant differs only in the bool next to last.
    const MachineRow machine{"i", "running", "4", "1G", "10G", "now", "1.2.3.4", false, std::nullopt};
    expectEveryFieldCounts(machine,
                           {MachineRow{"i", "running", "4", "1G", "10G", "now", "1.2.3.4", true, std::nullopt}});
    const RegistryRow registry{"i", "h", "s", "a", "{}", ObjectCreatorCommand::docker};
    expectEveryFieldCounts(registry, {RegistryRow{"i", "h", "s", "a", "{}", ObjectCreatorCommand::container}});
}

} // namespace
} // namespace pallinor
