// The digest of a buffer hashed while it fills equals the digest of the whole, however the bytes arrive.
#include "Cofferly/ConcurrentContentHasher.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Cofferly {
namespace {

TEST(ConcurrentContentHasherTest, PiecesOfEverySizeGiveTheDigestOfTheWhole) {
    std::vector<std::uint8_t> bytes(5 * 1024 * 1024 + 17);
    std::mt19937 random(7);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    const std::string whole = contentDigest(std::span<const std::uint8_t>(bytes));
    // One piece, many small ones below the wake-up step, and pieces across it.
    for (const std::size_t piece : {bytes.size(), std::size_t{1000}, std::size_t{3 * 1024 * 1024 + 1}}) {
        ConcurrentContentHasher hasher(bytes.data());
        for (std::size_t published = 0; published < bytes.size();) {
            published = std::min(bytes.size(), published + piece);
            hasher.publish(published);
        }
        EXPECT_EQ(hasher.finish(), whole) << piece;
    }
}

TEST(ConcurrentContentHasherTest, NothingPublishedIsTheEmptyDigestAndAnUnfinishedHasherStops) {
    EXPECT_EQ(ConcurrentContentHasher(nullptr).finish(), contentDigest(std::string_view()));
    const std::vector<std::uint8_t> bytes(100, 1);
    ConcurrentContentHasher unfinished(bytes.data());
    unfinished.publish(bytes.size());
}

} // namespace
} // namespace Cofferly
