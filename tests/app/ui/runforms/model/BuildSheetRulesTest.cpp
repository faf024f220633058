// The container build sheet's rules for tags and build arguments, and the volume entry's split and joins.
#include "app/ui/runforms/model/BuildSheetRules.h"
#include "app/ui/runforms/model/VolumeEntry.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// A default message stands for "no error" and fills the slot of each entry that passes.
const ValidationMessage none;
const ValidationMessage useKeyValue = "Use key=value.";
const ValidationMessage noWhitespace = "Tags cannot contain whitespace.";

// The result has one slot per entry, in order. The ends are ignored, so " app:1 " passes, while an
// ideographic space or a line break inside counts as white space just like a plain one.
TEST(BuildSheetRulesTest, TagsMayNotHoldWhiteSpaceInsideButBlankEntriesAndEndsPass) {
    EXPECT_EQ(tagErrors({"my app", " app:1 ", "", "\t", "a\u3000b", "a\nb"}),
              (ValidationMessages{noWhitespace, none, none, none, noWhitespace, noWhitespace}));
}

// The first equals sign ends the key, so "A=B=C" has the key "A", and "=value" fails for having
// none. An empty value, a blank entry and a space inside the key all pass.
TEST(BuildSheetRulesTest, BuildArgumentsNeedAKeyBeforeTheFirstEquals) {
    EXPECT_EQ(buildArgumentErrors({"KEY=value", "KEY=", "A=B=C", "KEY", "=value", "  ", " KEY=v ", "MY KEY=v"}),
              (ValidationMessages{none, none, none, useKeyValue, useKeyValue, none, none, none}));
}

struct SplitCase {
    const char* name;
    const char* entry;
    VolumeParts parts;
};

class VolumeSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(VolumeSplitTest, SplitsAtTheFirstColonOfTheTrimmedEntry) {
    EXPECT_EQ(splitVolume(GetParam().entry), GetParam().parts);
}

// The colon belongs to the suffix, so name and suffix joined give the trimmed entry back. Only the
// outer ends are trimmed: "data :/mnt" keeps the space after its name.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeSplitTest,
    ::testing::Values(SplitCase{"empty", "", {"", ""}}, SplitCase{"name alone", "data", {"data", ""}},
                      SplitCase{"name and path", "data:/mnt", {"data", ":/mnt"}},
                      SplitCase{"later colons stay in the suffix", "data:/mnt:ro", {"data", ":/mnt:ro"}},
                      SplitCase{"ends trimmed", "  data:/mnt \n", {"data", ":/mnt"}},
                      SplitCase{"leading colon", ":/mnt", {"", ":/mnt"}},
                      SplitCase{"bare colon", "data:", {"data", ":"}},
                      SplitCase{"inner space kept", "data :/mnt", {"data ", ":/mnt"}}),
    test::CaseName());

// A suffix gets its colon if it lacks one and is not given a second. An empty suffix drops the
// colon as well, and " data " is trimmed before "/x" is joined on.
TEST(VolumeEntryTest, WritesRebuildTheEntryFromItsParts) {
    EXPECT_EQ(withVolumeName("data:/mnt:ro", "cache"), "cache:/mnt:ro");
    EXPECT_EQ(withVolumeName("data:/mnt:ro", ""), ":/mnt:ro");
    EXPECT_EQ(withVolumeSuffix("data", "/mnt"), "data:/mnt");
    EXPECT_EQ(withVolumeSuffix("data", ":/mnt"), "data:/mnt");
    EXPECT_EQ(withVolumeSuffix("data:/mnt", ""), "data");
    EXPECT_EQ(withVolumeSuffix(" data ", "/x"), "data:/x");
}

} // namespace
} // namespace pallinor
