// The labels the create sheets send, one row of texts per case.
#include "app/ui/containernetworks/LabelsDictionary.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// The rows are texts as the label editor would give them, and the labels are the entries expected
// from them.
struct LabelsCase {
    std::string name;
    std::vector<std::string> rows;
    ContainerBackend::Labels labels;
};

class LabelsDictionaryTest : public ::testing::TestWithParam<LabelsCase> {};

TEST_P(LabelsDictionaryTest, GivesTheEntriesOfTheRows) {
    EXPECT_EQ(labelsDictionary(GetParam().rows), GetParam().labels);
}

// Leading equals signs are skipped, then the first one left splits the row: "=a=b" becomes "a=b"
// and gives "a" and "b", while "a==b" splits after "a" and keeps "=b" as the value. In "= =b" the
// key left after the skip is a blank, so the row gives nothing. Such rows do not stop the ones
// after them.
const std::vector<LabelsCase> labelsCases{
    {"blanks_around_the_equals_sign_are_trimmed", {"env = prod"}, {{"env", "prod"}}},
    {"the_value_keeps_later_equals_signs", {"a=b=c"}, {{"a", "b=c"}}},
    {"a_doubled_equals_sign_starts_the_value", {"a==b"}, {{"a", "=b"}}},
    {"leading_equals_signs_are_passed_over", {"=a=b"}, {{"a", "b"}}},
    {"tabs_are_blanks", {"\tk\t=\tv\t"}, {{"k", "v"}}},
    {"rows_without_a_key_or_a_value_give_nothing", {"a", "a=", "=b", "a =", "= =b", "", "  ", "\t", "==="}, {}},
    {"a_later_row_replaces_an_earlier_key",
     {"env=prod", "tier = web", "env=test", "bad", ""},
     {{"env", "test"}, {"tier", "web"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, LabelsDictionaryTest, ::testing::ValuesIn(labelsCases), CaseName());

} // namespace
} // namespace pallinor::test
