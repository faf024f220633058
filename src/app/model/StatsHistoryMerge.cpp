#include "app/model/StatsHistoryMerge.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pallinor {

namespace {

// One sample of the merge with its sort keys; the container's rank in identifier order stands for its
// identifier, so the sort compares numbers only.
struct Entry {
    const ContainerStatsSnapshot* sample;
    double time;
    std::size_t rank;
};

} // namespace

std::vector<ContainerStatsSnapshot> mergeStatsSnapshots(const std::vector<ContainerStatsSnapshot>& history,
                                                        const std::vector<ContainerStatsSnapshot>& batch) {
    if (batch.empty()) {
        return {};
    }
    std::vector<std::string_view> identifiers;
    identifiers.reserve(batch.size());
    for (const ContainerStatsSnapshot& sample : batch) {
        identifiers.push_back(sample.containerID);
    }
    std::sort(identifiers.begin(), identifiers.end());
    identifiers.erase(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
    std::unordered_map<std::string_view, std::size_t> rankOf;
    rankOf.reserve(identifiers.size());
    for (std::size_t rank = 0; rank < identifiers.size(); ++rank) {
        rankOf.emplace(identifiers[rank], rank);
    }

    // The kept history in its order, then the batch in its order: a stable sort keeps that order among equals.
    std::vector<Entry> entries;
    entries.reserve(history.size() + batch.size());
    std::ptrdiff_t keptHistory = 0;
    for (const auto* samples : {&history, &batch}) {
        for (const ContainerStatsSnapshot& sample : *samples) {
            if (const auto found = rankOf.find(sample.containerID); found != rankOf.end()) {
                entries.push_back({&sample, sample.timestamp.timeIntervalSinceReferenceDate(), found->second});
            }
        }
        if (samples == &history) {
            keptHistory = static_cast<std::ptrdiff_t>(entries.size());
        }
    }
    const auto earlier = [](const Entry& a, const Entry& b) {
        return a.time < b.time || (a.time == b.time && a.rank < b.rank);
    };
    // The history is in order already after every earlier merge; merging the sorted batch into it then gives the
    // same as sorting the whole, in linear time.
    const auto batchStart = entries.begin() + keptHistory;
    if (std::is_sorted(entries.begin(), batchStart, earlier)) {
        std::stable_sort(batchStart, entries.end(), earlier);
        std::inplace_merge(entries.begin(), batchStart, entries.end(), earlier);
    } else {
        std::stable_sort(entries.begin(), entries.end(), earlier);
    }

    // One sort serves both steps: a container's samples in this order are its own samples sorted by time, so its
    // newest are its last ones here.
    std::vector<std::size_t> keptPerContainer(identifiers.size(), 0);
    std::vector<bool> kept(entries.size(), false);
    for (std::size_t index = entries.size(); index-- > 0;) {
        kept[index] = ++keptPerContainer[entries[index].rank] <= statsSamplesPerContainer;
    }
    std::vector<ContainerStatsSnapshot> merged;
    merged.reserve(std::min(entries.size(), identifiers.size() * statsSamplesPerContainer));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (kept[index]) {
            merged.push_back(*entries[index].sample);
        }
    }
    return merged;
}

} // namespace pallinor
