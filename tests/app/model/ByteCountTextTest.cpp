/*
 * Checks the size texts that byteCountText gives with units of 1000 or 1024 bytes, and how its
 * unsigned variant treats counts too large for a signed number.
 */
#include "app/base/ByteCountText.h"

#include "app/model/ImageRow.h"

#include <gtest/gtest.h>

#include <limits>

namespace pallinor {
namespace {

TEST(ByteCountTextTest, DecimalUnitsInTheFileStyle) {
    // Rounding can move a count up a unit: 999999 would be 1000 KB, so it shows as 1 MB. KB has no
    // decimals, MB shows one and GB two, and trailing zeros are dropped.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "Zero KB"},        {1, "1 byte"},           {999, "999 bytes"},      {1000, "1 KB"},
        {1499, "1 KB"},        {999499, "999 KB"},      {999999, "1 MB"},        {1500000, "1.5 MB"},
        {67108864, "67.1 MB"}, {1073741824, "1.07 GB"}, {2340000000, "2.34 GB"}, {3000000000000, "3 TB"},
        {-1500000, "-1.5 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(byteCountText(bytes), text) << bytes;
    }
    // The image list sorts by reading its size texts back.
    EXPECT_EQ(ImageRow::parseSizeBytes(byteCountText(1500000)), 1500000);
}

TEST(ByteCountTextTest, BinaryUnitsUnderTheSameNames) {
    // 1048064 is 1023.5 * 1024, which rounds to 1024 KB and therefore shows as 1 MB.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "Zero KB"},    {1, "1 byte"},       {1023, "1023 bytes"}, {1024, "1 KB"},
        {1048064, "1 MB"}, {1572864, "1.5 MB"}, {1073741824, "1 GB"}, {5368709120, "5 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(byteCountText(bytes, 1024), text) << bytes;
    }
}

TEST(ByteCountTextTest, UnsignedCountsAboveTheSignedMaximumShowTheMaximum) {
    EXPECT_EQ(unsignedByteCountText(1500000), "1.5 MB");
    const std::string maximum = byteCountText(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(unsignedByteCountText(std::numeric_limits<std::uint64_t>::max()), maximum);
    // This is one above the signed maximum, the smallest count that gets capped.
    EXPECT_EQ(unsignedByteCountText(std::uint64_t{1} << 63), maximum);
}

} // namespace
} // namespace pallinor
