/*
 * Checks construction, equality and parsing of small value types: stats samples, error alerts, log
 * modes, machine settings and service health. Samples and alerts carry an identifier made anew for
 * each object, so two with the same contents still differ, whereas machine settings are equal as
 * soon as their fields are.
 */
#include "app/model/ContainerAPIServiceHealth.h"
#include "app/model/ContainerMachineSettings.h"
#include "app/model/ContainerStatsSnapshot.h"
#include "app/model/ErrorPresentation.h"
#include "app/model/LogsMode.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace pallinor {
namespace {

// Each call draws a new random id while all other values stay fixed, so two samples differ by id
// alone.
ContainerStatsSnapshot sample() {
    return {.id = UUID::random(),
            .timestamp = Date::fromUnixSeconds(1714558830.0),
            .containerID = "web",
            .blockReadBytes = 1,
            .blockWriteBytes = 2,
            .cpuUsageUsec = 3,
            .memoryLimitBytes = 4,
            .memoryUsageBytes = 5,
            .networkRxBytes = 6,
            .networkTxBytes = 7,
            .numProcesses = 8};
}

TEST(UIValuesTest, SamplesMadeSeparatelyAreDifferent) {
    const ContainerStatsSnapshot first = sample();
    const ContainerStatsSnapshot second = sample();
    EXPECT_NE(first, second);
    EXPECT_EQ(first, first);
    ContainerStatsSnapshot morePids = first;
    morePids.numProcesses = 9;
    EXPECT_NE(morePids, first);
    // Four samples go in and the repeated first one is dropped. The one with nine processes shares
    // its id with the first but stays separate, so equality looks beyond the id.
    EXPECT_EQ(std::unordered_set<ContainerStatsSnapshot>({first, second, morePids, first}).size(), 3U);
}

TEST(UIValuesTest, EachAlertHasItsOwnIdentifier) {
    const ErrorPresentation first("Container Action Failed", "no such container");
    const ErrorPresentation second("Container Action Failed", "no such container");
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.title, "Container Action Failed");
    EXPECT_EQ(first.message, "no such container");
}

TEST(UIValuesTest, LogsModesFromTheirExactTexts) {
    EXPECT_EQ(logsModeFromRawValue("stdio"), LogsMode::stdio);
    EXPECT_EQ(logsModeFromRawValue("boot"), LogsMode::boot);
    EXPECT_EQ(logsModeFromRawValue("Stdio"), std::nullopt);
    EXPECT_EQ(logsModeFromRawValue("BOOT"), std::nullopt);
    // Fixes the order of the list as well: stdio first, then boot.
    EXPECT_EQ(allLogsModes[0], LogsMode::stdio);
    EXPECT_EQ(rawValue(allLogsModes[1]), "boot");
}

TEST(UIValuesTest, MachineSettingsCompareEveryField) {
    const ContainerMachineSettings settings{
        .cpus = "4", .memory = "8G", .homeMount = "ro", .virtualization = false, .kernel = ""};
    ContainerMachineSettings edited = settings;
    edited.virtualization = true;
    EXPECT_NE(edited, settings);
    // Both edits are undone again, so equality must depend on the current values alone.
    edited.virtualization = false;
    edited.memory = "16G";
    edited.memory = "8G";
    EXPECT_EQ(edited, settings);
    // Equal settings must hash equally, or lookups in unordered containers would miss them.
    EXPECT_EQ(std::hash<ContainerMachineSettings>{}(edited), std::hash<ContainerMachineSettings>{}(settings));
}

TEST(UIValuesTest, ServiceHealthStartsUnknownAndCarriesItsReason) {
    // A default-constructed health is unknown, neither ready nor unavailable, until one of the
    // named factories is used.
    EXPECT_EQ(ContainerAPIServiceHealth().kind(), ContainerAPIServiceHealth::Kind::unknown);
    EXPECT_EQ(ContainerAPIServiceHealth::ready().kind(), ContainerAPIServiceHealth::Kind::ready);
    const auto down = ContainerAPIServiceHealth::unavailable("connection refused");
    EXPECT_EQ(down.kind(), ContainerAPIServiceHealth::Kind::unavailable);
    EXPECT_EQ(down.reason(), "connection refused");
}

} // namespace
} // namespace pallinor
