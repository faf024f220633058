/*
 * Checks two orders for displayed names: both ignore letter case, and the standard one also reads
 * runs of digits as numbers. A table row holds the expected sign for each, and the test swaps the
 * arguments to see that the sign turns round. A last test sorts a list by the standard order.
 */
#include "app/model/LocalizedTextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

struct OrderCase {
    std::string name;
    std::string left;
    std::string right;
    int caseInsensitive; // the sign of localizedCaseInsensitiveCompare(left, right)
    int standard;        // the sign of localizedStandardCompare(left, right)
};

int sign(std::weak_ordering order) {
    // A std::weak_ordering can be compared with zero but is no number; as -1, 0 or 1 it can be put
    // in the table and negated.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

class LocalizedTextOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LocalizedTextOrderTest, OrdersBothWaysConsistently) {
    const OrderCase& row = GetParam();
    EXPECT_EQ(sign(localizedCaseInsensitiveCompare(row.left, row.right)), row.caseInsensitive);
    EXPECT_EQ(sign(localizedCaseInsensitiveCompare(row.right, row.left)), -row.caseInsensitive);
    EXPECT_EQ(sign(localizedStandardCompare(row.left, row.right)), row.standard);
    EXPECT_EQ(sign(localizedStandardCompare(row.right, row.left)), -row.standard);
}

// For "a10" and "a2" the characters decide 1 before 2, while the values put 10 after 2. The long
// numbers have 23 and 24 digits, more than 64 bits hold. "a02" and "a2" have equal values, so the
// text decides.
const std::vector<OrderCase> orderCases{
    {"letter_case_does_not_order", "apple", "APPLE", 0, 0},
    {"letters_before_case", "b", "A", 1, 1},
    {"upper_case_does_not_sort_first", "Zeta", "alpha", 1, 1},
    {"accent_sits_beside_its_letter", "\xC3\xA9t\xC3\xA9", "f", -1, -1},
    {"accent_breaks_a_tie_after_the_plain_letter", "e", "\xC3\xA9", -1, -1},
    {"accented_capitals_fold", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 0, 0},
    {"prefix_first", "web", "web-1", -1, -1},
    {"digits_by_character_or_by_value", "a10", "a2", -1, 1},
    {"numbers_of_any_length", "v99999999999999999999999", "v100000000000000000000000", 1, -1},
    {"equal_values_tie_on_the_text", "a02", "a2", -1, -1},
    {"digits_before_letters", "1abc", "abc", -1, -1},
    {"text_after_equal_numbers_decides", "disk2b", "DISK2a", 1, 1},
    {"invalid_utf8_is_repaired_not_refused", "a\xFF", "a\xFF", 0, 0},
    {"empty_first", "", "a", -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Table, LocalizedTextOrderTest, ::testing::ValuesIn(orderCases), test::CaseName());

TEST(LocalizedTextOrderSortTest, SortsNamesAsAFileManagerDoes) {
    std::vector<std::string> names{"file10", "File2", "file1", "alpha", "Beta"};
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return localizedStandardCompare(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "file1", "File2", "file10"}));
}

} // namespace
} // namespace pallinor
