/*
 * Checks the JSON form of the machine resources in both directions, from an empty object to a
 * record with every member set.
 */
#include "Services/MachineAPIService/Client/MachineResources.h"

#include "app/base/JsonWriter.h"

#include <gtest/gtest.h>

namespace MachineAPIClient {
namespace {

TEST(MachineResourcesTest, AnEmptyObjectIsVersionOneAndWritesBackOnlyTheVersion) {
    const auto resources = pallinor::decodeJson<MachineResources>("{}");
    EXPECT_EQ(resources, MachineResources{});
    EXPECT_EQ(resources.schemaVersion, 1);
    EXPECT_EQ(pallinor::encodeJson(resources), R"({"schemaVersion":1})");

    // Unset members are left out rather than written as null; set ones appear in this order, with
    // the script's newlines escaped.
    const MachineResources full{.schemaVersion = 2, .shell = "/bin/zsh", .setupScript = "#!/bin/sh\nexit 0\n"};
    EXPECT_EQ(pallinor::encodeJson(full),
              R"({"schemaVersion":2,"shell":"/bin/zsh","setupScript":"#!/bin/sh\nexit 0\n"})");
    EXPECT_EQ(pallinor::decodeJson<MachineResources>(pallinor::encodeJson(full)), full);
}

} // namespace
} // namespace MachineAPIClient
