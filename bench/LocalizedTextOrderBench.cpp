// Sorting a page of names in the screens' orders, against plain byte order as the baseline: the localized
// orders fold case and accents on every comparison, and a table of 10,000 rows must still sort at once.
#include "app/model/LocalizedTextOrder.h"

#include "BaselineReporter.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <compare>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The same count gives the same list on every call, since the generator starts from a fixed seed,
// so the three orders sort equal input. Eight stems with 1,000 numbers make at most 8,000 distinct
// names, so a list of 10,000 holds duplicates.
std::vector<std::string> names(std::size_t count) {
    static const char* const stems[] = {"web",    "Web", "db",         "cache", "\xC3\xA9t\xC3\xA9",
                                        "Worker", "api", "API-gateway"};
    std::mt19937 random(42);
    std::vector<std::string> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = stems[random() % std::size(stems)];
        name += '-';
        name += std::to_string(random() % 1000);
        result.push_back(std::move(name));
    }
    return result;
}

template<class Less>
void sortNames(benchmark::State& state, Less less) {
    // Built once, outside the timed loop; the count comes from the benchmark's Arg.
    const std::vector<std::string> input = names(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Each iteration needs its own unsorted copy, or later ones would sort a list already in
        // order. The copy is timed, alike for every order.
        std::vector<std::string> sorted = input;
        std::stable_sort(sorted.begin(), sorted.end(), less);
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_ByteOrderBaseline(benchmark::State& state) {
    // Bytes compare by value, so "Web-5" comes before "api-5": 'W' is 0x57, 'a' is 0x61.
    sortNames(state, [](const std::string& a, const std::string& b) { return a < b; });
}

void BM_LocalizedCaseInsensitive(benchmark::State& state) {
    sortNames(state, [](const std::string& a, const std::string& b) {
        // Strictly below zero: std::stable_sort needs equal names to be less in neither direction.
        return pallinor::localizedCaseInsensitiveCompare(a, b) < 0;
    });
}

void BM_LocalizedStandard(benchmark::State& state) {
    sortNames(state,
              [](const std::string& a, const std::string& b) { return pallinor::localizedStandardCompare(a, b) < 0; });
}

BENCHMARK(BM_ByteOrderBaseline)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalizedCaseInsensitive)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalizedStandard)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto bytes = times.time("BM_ByteOrderBaseline");
        for (const char* order : {"BM_LocalizedCaseInsensitive", "BM_LocalizedStandard"}) {
            // A ratio needs both times; 30 ms against 10 ms prints 3.00.
            if (const auto localized = times.time(order); localized && bytes) {
                std::printf("%s sorts 10,000 names in %.2f times byte order's time (no goal is set)\n", order,
                            *localized / *bytes);
            }
        }
    });
}
