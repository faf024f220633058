#include "app/base/SecureRandom.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

TEST(SecureRandomTest, GivesTheCountAskedAndDifferentBytesEachTime) {
    EXPECT_TRUE(secureRandomBytes(0).empty());
    const auto first = secureRandomBytes(32);
    const auto second = secureRandomBytes(32);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
}

} // namespace
} // namespace pallinor
