/*
 * Pins the exact text that each version function returns in this build, so changing a version
 * means updating these strings too.
 */
#include "ContainerVersion/ContainerVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContainerVersionTest, GivesTheTextsOfThisBuild) {
    EXPECT_EQ(std::string(get_container_builder_shim_version()), "0.13.0");
    EXPECT_EQ(std::string(get_cofferly_version()), "0.40.1");
    EXPECT_EQ(std::string(get_git_commit()), "unspecified");
    EXPECT_EQ(std::string(get_release_version()), "0.0.0");
}

} // namespace
