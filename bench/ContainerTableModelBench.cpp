// The container table applying a refresh of 10,000 rows in which 100 rows changed, through the sort proxy the page
// puts over it, against the baseline of copying the rows alone (what any refresh costs before it is applied).
// Goal: under 16 ms, one frame.
#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/containers/ContainerTableSortProxy.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int rowCount = 10000;
constexpr int changedCount = 100;

std::vector<pallinor::ContainerRow> rows(bool changed) {
    std::vector<pallinor::ContainerRow> list;
    list.reserve(rowCount);
    for (int index = 0; index < rowCount; ++index) {
        const bool changes = changed && index % (rowCount / changedCount) == 0;
        std::string id = "container-";
        id.append(std::to_string(index));
        list.push_back({.id = id,
                        .image = "registry.example.com/team/service:1." + std::to_string(index % 50),
                        .networks = "default",
                        .created = "2026-12-15 10:00:00",
                        .started = "2026-12-15 10:00:05",
                        .state = changes ? "exited" : "running",
                        .rawJSON = "{\"id\":\"" + id + "\"}",
                        .creatorCommand = pallinor::ObjectCreatorCommand::docker});
    }
    return list;
}

void copyRowsAlone(benchmark::State& state) {
    const std::vector<pallinor::ContainerRow> list = rows(true);
    for (auto _ : state) {
        std::vector<pallinor::ContainerRow> copy = list;
        benchmark::DoNotOptimize(copy.data());
    }
}

// Each iteration applies the other list, so every apply is a refresh with 100 changed rows.
void applyRefreshWith100Changes(benchmark::State& state) {
    const std::vector<pallinor::ContainerRow> lists[2] = {rows(false), rows(true)};
    pallinor::ContainerTableModel model;
    pallinor::ContainerTableSortProxy proxy;
    proxy.setSourceModel(&model);
    model.apply(lists[0]);
    int next = 1;
    for (auto _ : state) {
        model.apply(lists[next]);
        next = 1 - next;
    }
    if (model.rowCount() != rowCount) {
        state.SkipWithError("rows missing");
    }
}

BENCHMARK(copyRowsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(applyRefreshWith100Changes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto apply = times.time("applyRefreshWith100Changes");
        const auto copy = times.time("copyRowsAlone");
        if (apply && copy) {
            std::printf("apply: %.2f ms (goal: under 16 ms); apply / copy alone: %.2f\n", *apply, *apply / *copy);
        }
    });
}
