#include "app/ui/kit/ShownRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace pallinor {

// Against the plain list of each line's row end, through random pushes (mostly one row, some wrapped, runs of
// wrapped ones) and pops: every line's rows, and the line of every row and of the rows past the end.
TEST(ShownRowsTest, AgreesWithEveryLinesRowEnd) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        ShownRows rows;
        std::vector<std::uint32_t> ends;
        const int steps = std::uniform_int_distribution<int>(0, 80)(random);
        for (int step = 0; step < steps; ++step) {
            if (!ends.empty() && std::uniform_int_distribution<int>(0, 4)(random) == 0) {
                rows.pop();
                ends.pop_back();
                continue;
            }
            const int pick = std::uniform_int_distribution<int>(0, 9)(random);
            const std::uint32_t count = pick < 6 ? 1 : static_cast<std::uint32_t>(pick - 4);
            rows.push(count);
            ends.push_back((ends.empty() ? 0 : ends.back()) + count);
        }
        ASSERT_EQ(rows.size(), ends.size());
        EXPECT_EQ(rows.total(), ends.empty() ? 0 : ends.back());
        for (std::size_t line = 0; line < ends.size(); ++line) {
            ASSERT_EQ(rows.end(line), ends[line]) << "round " << round << ", line " << line;
            ASSERT_EQ(rows.begin(line), line == 0 ? 0 : ends[line - 1]) << "round " << round << ", line " << line;
        }
        for (std::uint32_t row = 0; row < rows.total() + 3; ++row) {
            const auto expected =
                static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), row) - ends.begin());
            ASSERT_EQ(rows.lineAt(row), expected) << "round " << round << ", row " << row;
        }
    }
}

} // namespace pallinor
