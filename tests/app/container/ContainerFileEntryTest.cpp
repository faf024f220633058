/*
 * Checks how a directory listing made by a shell script becomes sorted entries. The first test
 * pins the exact script and the command words around it, because the parser depends on the field
 * order that the script prints. The table then feeds raw listings to parse() and compares whole
 * entry lists, so both content and order count. The last test separates identity, which follows
 * the path, from equality, which takes in the other fields.
 */
#include "app/container/ContainerFileEntry.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using EntryKind = ContainerFileEntry::EntryKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ContainerFileEntryTest, ListingScriptIsTheFixedSeventySevenCharacters) {
    // The backslashes stay in the script as two-character escapes, so find turns them into tabs
    // and line feeds, not the C++ compiler.
    std::string expected = "DIR=\"${1:-/}\"; find \"$DIR\" -mindepth 1 -maxdepth 1 -printf \"%f";
    for (const char* piece : {"\\t%y", "\\t%s", "\\t%p", "\\n\""}) {
        expected.append(piece);
    }
    EXPECT_EQ(ContainerFileEntry::listingScript, expected);
    EXPECT_EQ(ContainerFileEntry::listingScript.size(), 77U);
    // The second "sh" fills $0, which makes the path $1. An empty path is still passed as a word,
    // and ${1:-/} turns it into the root.
    EXPECT_THAT(ContainerFileEntry::listingCommand(""),
                ElementsAre("sh", "-c", std::string(ContainerFileEntry::listingScript), "sh", ""));
}

struct ParseCase {
    std::string name;
    std::string listing;
    std::vector<ContainerFileEntry> expected;
};

using pallinor::test::CaseName;
class ContainerFileEntryParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ContainerFileEntryParseTest, Parses) {
    EXPECT_EQ(ContainerFileEntry::parse(GetParam().listing), GetParam().expected);
}

// A line needs exactly four tab-separated fields: name, type letter, size, path. Lines with three
// or five are skipped without failing the listing. A size must be a number as a whole, so "12k"
// gives 0 and not 12, while "-5" and "+7" are read.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerFileEntryParseTest,
    ::testing::Values(
        ParseCase{"empty_listing", "", {}},
        ParseCase{"trailing_line_feed_adds_nothing", "a\tf\t3\t/a\n\n", {{"a", EntryKind::file, 3, "/a"}}},
        ParseCase{"three_and_five_fields_are_skipped",
                  "a\tf\t3\nb\tc\tf\t3\t/b\tc\nd\tf\t1\t/d\n",
                  {{"d", EntryKind::file, 1, "/d"}}},
        ParseCase{"empty_name_is_skipped", "\tf\t3\t/x\n", {}},
        ParseCase{"unknown_type_letter", "door\tD\t0\t/door\n", {{"door", EntryKind::unknown, 0, "/door"}}},
        ParseCase{"every_type_letter",
                  "b\tb\t0\t/b\nc\tc\t0\t/c\nl\tl\t0\t/l\np\tp\t0\t/p\ns\ts\t0\t/s\n",
                  {{"b", EntryKind::blockDevice, 0, "/b"},
                   {"c", EntryKind::characterDevice, 0, "/c"},
                   {"l", EntryKind::symlink, 0, "/l"},
                   {"p", EntryKind::fifo, 0, "/p"},
                   {"s", EntryKind::socket, 0, "/s"}}},
        ParseCase{"unreadable_sizes_are_zero_and_signs_are_read",
                  "a\tf\t\t/a\nb\tf\t12k\t/b\nc\tf\t-5\t/c\nd\tf\t+7\t/d\n",
                  {{"a", EntryKind::file, 0, "/a"},
                   {"b", EntryKind::file, 0, "/b"},
                   {"c", EntryKind::file, -5, "/c"},
                   {"d", EntryKind::file, 7, "/d"}}},
        ParseCase{"directories_first_then_by_name_ignoring_case",
                  "a\tf\t1\t/a\nb\td\t0\t/b\nA\td\t0\t/A\n",
                  {{"A", EntryKind::directory, 0, "/A"},
                   {"b", EntryKind::directory, 0, "/b"},
                   {"a", EntryKind::file, 1, "/a"}}},
        // A name with a line feed or tab can forge lines; none of them may name a way out of the folder.
        ParseCase{"names_that_leave_the_folder_are_dropped",
                  "..\td\t0\t/etc/..\n.\td\t0\t/etc/.\nx/../../root\tf\t1\t/etc/x\nok\tf\t1\t/etc/ok\n",
                  {{"ok", EntryKind::file, 1, "/etc/ok"}}}),
    CaseName());

// The two entries share a path and differ in size alone, so they are unequal but have the same id.
TEST(ContainerFileEntryTest, SamePathIsTheSameIdentifierButNotTheSameValue) {
    const ContainerFileEntry small{"a", EntryKind::file, 1, "/a"};
    const ContainerFileEntry large{"a", EntryKind::file, 2, "/a"};
    EXPECT_NE(small, large);
    EXPECT_EQ(small.id(), large.id());
    EXPECT_EQ(std::hash<ContainerFileEntry>()(small), std::hash<ContainerFileEntry>()(ContainerFileEntry(small)));
    EXPECT_EQ(rawValue(EntryKind::directory), "d");
    EXPECT_EQ(rawValue(EntryKind::unknown), "unknown");
}

} // namespace
} // namespace pallinor
