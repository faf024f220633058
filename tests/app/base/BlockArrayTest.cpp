/*
 * Checks that an array stored in fixed-size blocks indexes, shrinks and grows correctly across
 * block borders.
 */
#include "app/base/BlockArray.h"

#include <gtest/gtest.h>

namespace pallinor {

// Blocks of four, so a few values already cross block boundaries.
TEST(BlockArrayTest, KeepsValuesAcrossBlocksAndGrowsAgainAfterATruncation) {
    BlockArray<int, 4> values;
    for (int value = 0; value < 10; ++value) {
        values.push_back(value * 10);
    }
    ASSERT_EQ(values.size(), 10u);
    for (int index = 0; index < 10; ++index) {
        EXPECT_EQ(values[static_cast<std::size_t>(index)], index * 10);
    }
    // Three values remain in the first block of four. The next push fills its last slot and the
    // one after goes to index 4, the start of the second block, over values dropped earlier.
    values.truncate(3);
    values.truncate(7); // never grows
    EXPECT_EQ(values.size(), 3u);
    values.push_back(-1);
    values.push_back(-2);
    EXPECT_EQ(values[3], -1);
    EXPECT_EQ(values.back(), -2);
    EXPECT_EQ(values[2], 20);
    values.clear();
    EXPECT_TRUE(values.empty());
    values.push_back(5);
    EXPECT_EQ(values.back(), 5);
}

} // namespace pallinor
