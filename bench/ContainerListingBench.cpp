// A 10,000-container `container ls --all --format json` listing turned into rows, against parsing the same text
// as JSON alone. The rows cost the walk, the date reading and the pretty raw JSON of every container; the goal is
// at most 3 times the bare parse.
//   build/bench/container_listing_bench --benchmark_repetitions=5
#include "app/base/Json.h"
#include "app/container/ContainerCLIParsers.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

// Builds the listing as a JSON tree and writes it out once, so both benchmarks start from the same
// text.
std::string listing(int count) {
    pallinor::Json containers = pallinor::Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "container-" + std::to_string(i);
        // A braced list of pairs that each begin with a string becomes a JSON object. The networks
        // are therefore wrapped in an explicit array(), which keeps a single entry as an array of
        // one object. Every third container is stopped: 0, 3 and so on up to 9999, which makes
        // 3,334 of 10,000.
        containers.push_back({
            {"id", id},
            {"configuration",
             {{"id", id},
              {"image",
               {{"reference", "docker.io/library/nginx:1.27"},
                {"descriptor",
                 {{"mediaType", "application/vnd.oci.image.index.v1+json"},
                  {"digest", "sha256:2e0b6f9131fc716a04739e9d9fdcdfbfaca4b30ac54d45f812f8c60f128abf25"},
                  {"size", 67108864}}}}},
              {"networks", pallinor::Json::array({{{"network", "default"}}})},
              {"creationDate", "2025-01-02T03:04:05Z"},
              {"labels", {{"team", "web"}}}}},
            {"status",
             {{"state", i % 3 == 0 ? "stopped" : "running"},
              {"startedDate", "2025-01-02T03:05:00Z"},
              {"networks", pallinor::Json::array({{{"network", "default"}, {"address", "192.168.64.3/24"}}})}}},
        });
    }
    return pallinor::dumpJson(containers);
}

// The text is built on the first call and kept until the process ends. Its count must stay equal
// to the one containerRows checks.
const std::string& tenThousand() {
    static const std::string text = listing(10000);
    return text;
}

void jsonParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(pallinor::parseJson(tenThousand()));
    }
}

void containerRows(benchmark::State& state) {
    for (auto _ : state) {
        const auto rows = pallinor::ContainerCLI::parseContainers(tenThousand());
        // Rows that went missing would make the parse look faster than it is, so a wrong count
        // marks the result as an error.
        if (rows.size() != 10000) {
            state.SkipWithError("rows missing");
        }
        benchmark::DoNotOptimize(rows.data());
    }
}

BENCHMARK(jsonParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(containerRows)->Unit(benchmark::kMillisecond);

} // namespace

// The lookups use the function names under which BENCHMARK registered them, so a renamed function
// needs its string here changed too. Both run in milliseconds, so the ratio needs no conversion:
// 90 ms against 40 ms prints 2.25.
int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto rows = times.time("containerRows");
        const auto parse = times.time("jsonParseAlone");
        if (rows && parse) {
            std::printf("rows / JSON parse alone: %.2f (goal: at most 3)\n", *rows / *parse);
        }
    });
}
