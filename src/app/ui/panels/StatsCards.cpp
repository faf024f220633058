/*
 * Each card pairs a title and value format with series definitions whose functions pick one number
 * out of a snapshot. StatsChartCard::show() calls them for each sample of each listed container,
 * and joins container ID and series id into the key of a line, so ids must differ within a card.
 */
#include "app/ui/panels/StatsCards.h"

#include "app/ui/panels/StatsFormatting.h"

namespace pallinor {

namespace {

// Exact up to 2^53; beyond that the nearest double is taken, so 9007199254740993 plots as
// 9007199254740992.
double read(std::int64_t value) {
    return static_cast<double>(value);
}

} // namespace

std::vector<StatsChartCard*> makeStatsCards(QWidget* parent) {
    using S = ContainerStatsSnapshot;
    // Shared by legend and series so that sample and line match. Lengths are divided by the pen
    // width: at width 2 the pattern becomes 3, 2.
    const std::vector<double> dashed{6, 4};
    return {
        new StatsChartCard("Disk", {{"Read", {}}, {"Write", dashed}},
                           {{"disk-read",
                             "Read",
                             {},
                             [](const S& s) {
                                 return read(s.blockReadBytes);
                             }},
                            {"disk-write", "Write", dashed,
                             [](const S& s) {
                                 return read(s.blockWriteBytes);
                             }}},
                           byteCountFormat, parent),
        new StatsChartCard("CPU", {},
                           {{"cpu",
                             "CPU",
                             {},
                             [](const S& s) {
                                 // Plotted as sampled: no difference from the previous snapshot is
                                 // taken.
                                 return read(s.cpuUsageUsec);
                             }}},
                           cpuTimeFormat, parent),
        new StatsChartCard("Memory", {},
                           {{"memory",
                             "Memory",
                             {},
                             [](const S& s) {
                                 return read(s.memoryUsageBytes);
                             }}},
                           byteCountFormat, parent),
        new StatsChartCard("Network", {{"Rx", {}}, {"Tx", dashed}},
                           {{"network-rx",
                             "Rx",
                             {},
                             [](const S& s) {
                                 return read(s.networkRxBytes);
                             }},
                            {"network-tx", "Tx", dashed,
                             [](const S& s) {
                                 return read(s.networkTxBytes);
                             }}},
                           byteCountFormat, parent),
    };
}

} // namespace pallinor
