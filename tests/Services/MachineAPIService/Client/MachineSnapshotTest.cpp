/*
 * Checks how a machine snapshot is read from JSON and written back. Each test starts from the
 * smallest object that can be read and adds, nulls, spoils or removes keys, so a result can be
 * traced to that change. Together they settle which keys are required, what the absent ones
 * become, and the order in which keys are written.
 */
#include "Services/MachineAPIService/Client/MachineSnapshot.h"

#include "MachineFixtures.h"

#include "app/base/DecodingError.h"
#include "app/base/JsonWriter.h"

#include <gtest/gtest.h>

namespace MachineAPIClient {
namespace {

using ContainerPersistence::MachineConfig;
using ContainerResource::RuntimeStatus;
using pallinor::Json;

// Builds a fresh object on each call, so a change made for one case does not carry over to the
// next.
Json requiredKeys() {
    return Json{{"configuration", test::sampleConfiguration("dev").toJSON()},
                {"status", "running"},
                {"bootConfig", Json::object()}};
}

// Keeps the order in which the object lists its keys, so comparing the result checks order as well
// as presence.
std::vector<std::string> keysOf(const Json& json) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(MachineSnapshotTest, ReadsTheRequiredKeysAloneWithEveryOptionalAbsent) {
    Json json = requiredKeys();
    // These three keys are null while the remaining optional ones are missing altogether; both
    // must read as absent.
    json["initialized"] = nullptr;
    json["startedDate"] = nullptr;
    json["diskSize"] = nullptr;
    const auto snapshot = pallinor::readJson<MachineSnapshot>(json);
    EXPECT_EQ(snapshot.id(), "dev");
    EXPECT_EQ(snapshot.platform(), Cofferly::OCIPlatform::parse("linux/arm64"));
    EXPECT_EQ(snapshot.status, RuntimeStatus::running);
    EXPECT_FALSE(snapshot.startedDate || snapshot.createdDate || snapshot.containerId || snapshot.ipAddress ||
                 snapshot.diskSize);
    EXPECT_FALSE(snapshot.initialized);
    // Boot settings without keys are this host's defaults.
    EXPECT_EQ(snapshot.bootConfig.cpus(), MachineConfig::defaultCPUs());
    EXPECT_EQ(snapshot.bootConfig.memory(), MachineConfig::defaultMemory());

    // Absent optionals are not written, but initialized is: it was read from null as false and
    // still appears.
    EXPECT_EQ(keysOf(snapshot.toJSON()),
              (std::vector<std::string>{"configuration", "status", "bootConfig", "initialized"}));
}

TEST(MachineSnapshotTest, WritesEveryKeyInItsOrderAndReadsItBack) {
    Json json = requiredKeys();
    json["initialized"] = true;
    // This is 2^64 - 1, the largest unsigned 64-bit value. It would lose precision as a double and
    // does not fit a signed integer.
    json["diskSize"] = 18446744073709551615u;
    json["ipAddress"] = "192.168.64.3";
    json["containerId"] = "dev-a1b2c3";
    // Dates are seconds counted from the start of 2001, not 1970, so 0 reads as
    // 2001-01-01T00:00:00Z.
    json["createdDate"] = 0;
    // 8766 days and half a second, which is 2025-01-01T00:00:00.5Z. The fraction has to survive
    // the round trip.
    json["startedDate"] = 757382400.5;
    const auto snapshot = pallinor::readJson<MachineSnapshot>(json);
    EXPECT_EQ(snapshot.createdDate->iso8601(pallinor::Iso8601Fraction::none), "2001-01-01T00:00:00Z");
    EXPECT_EQ(snapshot.diskSize, 18446744073709551615u);

    const Json written = snapshot.toJSON();
    // The keys were added above in a different order, so this order comes from the writer and not
    // from the input.
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"configuration", "status", "startedDate", "createdDate", "containerId",
                                        "bootConfig", "ipAddress", "diskSize", "initialized"}));
    const auto again = pallinor::readJson<MachineSnapshot>(written);
    EXPECT_EQ(again.startedDate, snapshot.startedDate);
    EXPECT_EQ(again.containerId, "dev-a1b2c3");
    EXPECT_EQ(again.ipAddress, "192.168.64.3");
    EXPECT_TRUE(again.initialized);
    EXPECT_EQ(pallinor::encodeJson(again.bootConfig), pallinor::encodeJson(snapshot.bootConfig));
}

TEST(MachineSnapshotTest, RefusesMissingRequiredKeysAndWrongValues) {
    // Each row pairs a label with the key to overwrite and its bad value. A null would not do as a
    // fault for the optional keys, since it reads as absent.
    const std::vector<std::pair<std::string, std::pair<std::string, Json>>> faults = {
        {"status of another runtime", {"status", "exited"}},
        {"negative disk size", {"diskSize", -1}},
        {"fractional disk size", {"diskSize", 1.5}},
        {"initialized as text", {"initialized", "true"}},
    };
    for (const auto& [name, change] : faults) {
        Json json = requiredKeys();
        json[change.first] = change.second;
        EXPECT_THROW(pallinor::readJson<MachineSnapshot>(json), pallinor::DecodingError) << name;
    }
    // Removes one required key at a time, so each is shown to be needed even when the other two
    // are present.
    for (const std::string key : {"configuration", "status", "bootConfig"}) {
        Json json = requiredKeys();
        json.erase(key);
        EXPECT_THROW(pallinor::readJson<MachineSnapshot>(json), pallinor::DecodingError) << key;
    }
}

} // namespace
} // namespace MachineAPIClient
