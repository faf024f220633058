/*
 * Checks how mergeStatsSnapshots folds a new batch of container samples into the history. The
 * tests write compact Sample rows, turn them into ContainerStatsSnapshot lists with snapshots(),
 * run the merge and turn the result back with samplesOf(), so gtest can compare plain values. The
 * table covers order, ties and dropped containers; the limit test feeds each result back in as the
 * next history until the cap per container is passed.
 */
#include "app/model/StatsHistoryMerge.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// A sample told apart by its tag (carried in numProcesses), which the merge must carry unchanged.
struct Sample {
    std::string container;
    double time;
    int tag = 0;

    bool operator==(const Sample&) const = default;
};

// gtest finds this through argument-dependent lookup, so a failed comparison prints a@5#2 rather
// than raw bytes.
void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.container << "@" << sample.time << "#" << sample.tag;
}

// The ids are random and samplesOf leaves them out, so no expectation may depend on them.
std::vector<ContainerStatsSnapshot> snapshots(const std::vector<Sample>& samples) {
    std::vector<ContainerStatsSnapshot> result;
    for (const Sample& sample : samples) {
        result.push_back({.id = UUID::random(),
                          .timestamp = Date::sinceReferenceDate(sample.time),
                          .containerID = sample.container,
                          .numProcesses = sample.tag});
    }
    return result;
}

std::vector<Sample> samplesOf(const std::vector<ContainerStatsSnapshot>& snapshots) {
    std::vector<Sample> result;
    for (const ContainerStatsSnapshot& snapshot : snapshots) {
        result.push_back({snapshot.containerID, snapshot.timestamp.timeIntervalSinceReferenceDate(),
                          static_cast<int>(snapshot.numProcesses)});
    }
    return result;
}

struct MergeRow {
    std::string name;
    std::vector<Sample> history;
    std::vector<Sample> batch;
    std::vector<Sample> expected;
};

class StatsHistoryMergeTest : public ::testing::TestWithParam<MergeRow> {};

TEST_P(StatsHistoryMergeTest, Merges) {
    EXPECT_EQ(samplesOf(mergeStatsSnapshots(snapshots(GetParam().history), snapshots(GetParam().batch))),
              GetParam().expected);
}

// Omitted tags are 0. Ids compare by byte value, so "B" (66) comes before "a" (97) at the same
// moment.
const MergeRow mergeRows[] = {
    {"empty_batch_clears", {{"a", 1}, {"b", 1}}, {}, {}},
    {"empty_batch_on_empty_history", {}, {}, {}},
    {"container_missing_from_batch_is_dropped", {{"a", 1}, {"b", 1}}, {{"a", 2}}, {{"a", 1}, {"a", 2}}},
    {"same_moment_ordered_by_id", {}, {{"b", 5}, {"a", 5}, {"B", 5}}, {{"B", 5}, {"a", 5}, {"b", 5}}},
    {"older_sample_sorted_into_place", {{"a", 2}, {"a", 3}}, {{"a", 1}}, {{"a", 1}, {"a", 2}, {"a", 3}}},
    {"time_before_id", {{"b", 1}}, {{"a", 2}, {"b", 2}}, {{"b", 1}, {"a", 2}, {"b", 2}}},
    {"same_batch_twice_keeps_both_history_first", {{"a", 1, 1}}, {{"a", 1, 2}}, {{"a", 1, 1}, {"a", 1, 2}}},
    {"unsorted_history_is_sorted",
     {{"a", 3}, {"b", 1}, {"a", 1}},
     {{"a", 4}, {"b", 4}},
     {{"a", 1}, {"b", 1}, {"a", 3}, {"a", 4}, {"b", 4}}},
};

INSTANTIATE_TEST_SUITE_P(Table, StatsHistoryMergeTest, ::testing::ValuesIn(mergeRows), CaseName());

TEST(StatsHistoryMergeLimitTest, ThreeHundredAndOneBatchesKeepTheNewestThreeHundred) {
    std::vector<ContainerStatsSnapshot> history;
    for (int batch = 1; batch <= 301; ++batch) {
        // Both containers are in every batch, as one left out would lose its history. Their times
        // differ so that they interleave: batch 4 adds a at 4 and b at 2.
        history = mergeStatsSnapshots(history, snapshots({{"a", static_cast<double>(batch)}, {"b", 0.5 * batch}}));
    }
    const std::vector<Sample> kept = samplesOf(history);
    ASSERT_EQ(kept.size(), 2 * statsSamplesPerContainer);
    std::size_t ofA = 0;
    for (const Sample& sample : kept) {
        // The total alone could hide an uneven split such as 301 and 299.
        ofA += sample.container == "a" ? 1 : 0;
        EXPECT_NE(sample, (Sample{"a", 1})) << "the oldest batch's sample stays";
    }
    EXPECT_EQ(ofA, statsSamplesPerContainer);

    // A sample from before the newest (a clock change) is the oldest, so it is the one that goes.
    history = mergeStatsSnapshots(history, snapshots({{"a", 0.25, 7}}));
    EXPECT_EQ(history.size(), statsSamplesPerContainer);
    EXPECT_EQ(samplesOf(history).front(), (Sample{"a", 2}));
}

} // namespace
} // namespace pallinor::test
