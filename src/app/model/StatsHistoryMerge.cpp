#include "app/model/StatsHistoryMerge.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

namespace pallinor {

namespace {

// One retained sample: where it is, and its sort keys; the container's rank stands for its identifier, so the
// sorts compare numbers only.
struct Entry {
    const ContainerStatsSnapshot* sample;
    double time;
    std::size_t rank;
};

bool earlier(const Entry& a, const Entry& b) {
    return std::tie(a.time, a.rank) < std::tie(b.time, b.rank);
}

} // namespace

std::vector<ContainerStatsSnapshot> mergeStatsSnapshots(const std::vector<ContainerStatsSnapshot>& history,
                                                        const std::vector<ContainerStatsSnapshot>& batch) {
    if (batch.empty()) {
        return {};
    }
    // The batch's containers in identifier order, each with its samples: kept history first, then the batch.
    std::map<std::string_view, std::vector<const ContainerStatsSnapshot*>> groups;
    for (const ContainerStatsSnapshot& sample : batch) {
        groups[sample.containerID];
    }
    for (const auto* samples : {&history, &batch}) {
        for (const ContainerStatsSnapshot& sample : *samples) {
            if (const auto group = groups.find(sample.containerID); group != groups.end()) {
                group->second.push_back(&sample);
            }
        }
    }
    std::vector<Entry> kept;
    std::size_t rank = 0;
    for (const auto& [containerID, samples] : groups) {
        std::vector<Entry> group;
        group.reserve(samples.size());
        for (const ContainerStatsSnapshot* sample : samples) {
            group.push_back({sample, sample->timestamp.timeIntervalSinceReferenceDate(), rank});
        }
        std::stable_sort(group.begin(), group.end(), earlier);
        const std::size_t dropped =
            group.size() > statsSamplesPerContainer ? group.size() - statsSamplesPerContainer : 0;
        kept.insert(kept.end(), group.begin() + static_cast<std::ptrdiff_t>(dropped), group.end());
        ++rank;
    }
    std::stable_sort(kept.begin(), kept.end(), earlier);
    std::vector<ContainerStatsSnapshot> merged;
    merged.reserve(kept.size());
    for (const Entry& entry : kept) {
        merged.push_back(*entry.sample);
    }
    return merged;
}

} // namespace pallinor
