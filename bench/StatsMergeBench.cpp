// The statistics history's merge: one batch of 100 samples into a history of 100 containers with 300 samples
// each, the Stats page's steady state (goal: under 5 ms). Container identifiers are 64 hexadecimal digits, as
// the engine's are.
//   build/bench/stats_merge_bench --benchmark_repetitions=10
#include "app/model/StatsHistoryMerge.h"

#include "BaselineReporter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using pallinor::ContainerStatsSnapshot;

// One batch holds one sample per container, so this is also the number of samples merged in each
// timed iteration.
constexpr int containerCount = 100;

// The unsigned product wraps modulo 2^32, and the odd multiplier keeps different indices
// different. Index 1 gives 9e3779b1, padded to the 16 digits 000000009e3779b1 and repeated four
// times to make 64.
std::string containerID(int index) {
    std::string id;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016x", index * 2654435761u);
    for (int part = 0; part < 4; ++part) {
        id.append(digits);
    }
    return id;
}

std::vector<ContainerStatsSnapshot> batchAt(double time) {
    std::vector<ContainerStatsSnapshot> batch;
    for (int index = 0; index < containerCount; ++index) {
        batch.push_back({.id = pallinor::UUID::random(),
                         .timestamp = pallinor::Date::sinceReferenceDate(time),
                         .containerID = containerID(index),
                         .cpuUsageUsec = static_cast<std::int64_t>(time) * 1000});
    }
    return batch;
}

void mergeIntoAFullHistory(benchmark::State& state) {
    std::vector<ContainerStatsSnapshot> history;
    // Batches are appended oldest first, at times 1, 2, 3 and so on, so the history is in time
    // order before the merge sees it.
    for (int time = 1; time <= static_cast<int>(pallinor::statsSamplesPerContainer); ++time) {
        const std::vector<ContainerStatsSnapshot> batch = batchAt(time);
        history.insert(history.end(), batch.begin(), batch.end());
    }
    // Time 301 is later than the 300 samples each container already has, so the merge meets new
    // samples on a full history.
    const std::vector<ContainerStatsSnapshot> batch = batchAt(301);
    for (auto _ : state) {
        // The result is not assigned back to the history, so each iteration merges the same input.
        benchmark::DoNotOptimize(pallinor::mergeStatsSnapshots(history, batch));
    }
}
BENCHMARK(mergeIntoAFullHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        if (const auto merge = times.time("mergeIntoAFullHistory")) {
            std::printf("merge of 100 samples into 100 x 300: %.3f ms (goal: under 5 ms)\n", *merge);
        }
    });
}
