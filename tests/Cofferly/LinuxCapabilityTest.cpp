/*
 * Holds the capability table against the kernel's own header and checks how names are read. A
 * capability's number is its position in allNames(), so order matters as much as spelling.
 */
#include "Cofferly/LinuxCapability.h"
#include "Cofferly/ContainerRuntimeError.h"

#include <gtest/gtest.h>

#include <linux/capability.h>

namespace Cofferly {
namespace {

TEST(LinuxCapabilityTest, HoldsTheKernelsFortyOneNamesInItsOrder) {
    const auto& names = LinuxCapability::allNames();
    ASSERT_EQ(names.size(), 41U);
    EXPECT_EQ(names.front(), "CAP_CHOWN");
    EXPECT_EQ(names.back(), "CAP_CHECKPOINT_RESTORE");
    EXPECT_EQ(LinuxCapability::parse("CAP_NET_RAW").number(), static_cast<std::size_t>(CAP_NET_RAW));
    EXPECT_EQ(LinuxCapability::parse("CAP_BPF").number(), static_cast<std::size_t>(CAP_BPF));
    // CAP_LAST_CAP is the highest number, 40 for 41 names. Building against headers that know more
    // capabilities fails here, as a sign that the table needs the new names.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(CAP_LAST_CAP + 1)) << "the kernel headers know other names";
    for (std::size_t number = 0; number < names.size(); ++number) {
        EXPECT_EQ(LinuxCapability::parse(names[number]).number(), number) << names[number];
    }
}

TEST(LinuxCapabilityTest, ReadsANameWithOrWithoutItsPrefixInAnyCase) {
    for (const char* text : {"net_raw", "NET_RAW", "cap_net_raw", "Cap_Net_Raw", "CAP_NET_RAW"}) {
        EXPECT_EQ(LinuxCapability::parse(text).name(), "CAP_NET_RAW") << text;
    }
    // One prefix at most is dropped, so \"CAP_CAP_CHOWN\" is refused, and blanks or a newline are
    // not trimmed.
    for (const char* text : {"", "CAP_", "ALL", "CAP_CAP_CHOWN", "NET RAW", " CAP_CHOWN", "CAP_CHOWN\n"}) {
        try {
            (void)LinuxCapability::parse(text);
            ADD_FAILURE() << "read '" << text << "'";
        } catch (const ContainerRuntimeError& error) {
            EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::invalidArgument));
            // The message quotes the text as the caller gave it, before case or prefix is changed.
            EXPECT_EQ(error.message(), "unknown Linux capability '" + std::string(text) + "'");
        }
    }
}

} // namespace
} // namespace Cofferly
