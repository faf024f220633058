#include "app/base/WideOffsets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pallinor {

// Offsets past 4 GiB, one step and two steps at a time, come back whole from their low words.
TEST(WideOffsetsTest, GivesBackEveryOffsetFromItsLowWord) {
    constexpr std::uint64_t four = std::uint64_t{1} << 32;
    const std::vector<std::uint64_t> offsets{0, 70, four - 1, four, four + 9, 3 * four + 1, 3 * four + 2, 4 * four};
    WideOffsets high;
    for (std::size_t index = 0; index < offsets.size(); ++index) {
        high.note(index, offsets[index]);
    }
    for (std::size_t index = 0; index < offsets.size(); ++index) {
        EXPECT_EQ(high.widen(index, static_cast<std::uint32_t>(offsets[index])), offsets[index]) << index;
    }
    high.clear();
    EXPECT_EQ(high.widen(7, 3), 3u);
}

} // namespace pallinor
