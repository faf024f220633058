// The Images table: a refresh of 10,000 rows with 100 changed, applied to the model under the page's sort proxy,
// against a bare diff of the two row lists by id; and re-sorting the rows by Image through the proxy, against a bare
// std::stable_sort of the same names with localizedStandardCompare. Goals: the refresh under 16 ms (one frame) and
// within 3 times the diff; the sort within 1.5 times the bare sort.
#include "app/model/LocalizedTextOrder.h"
#include "app/ui/images/ImageTableColumn.h"
#include "app/ui/images/ImageTableModel.h"
#include "app/ui/images/ImageTableSortProxy.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int rowCount = 10000;
constexpr int changedCount = 100;

std::vector<pallinor::ImageRow> rows(bool changed) {
    std::vector<pallinor::ImageRow> list;
    list.reserve(rowCount);
    for (int index = 0; index < rowCount; ++index) {
        const bool changes = changed && index % (rowCount / changedCount) == 0;
        std::string id = "sha256:" + std::to_string(1000000 + index * 7919 % rowCount);
        list.push_back({.id = id,
                        .name = "registry.example.com/team/service-" + std::to_string(index * 31 % rowCount) + ":1",
                        .created = "2026-12-15 10:00:00",
                        .size = changes ? "13 MB" : "12 MB",
                        .rawJSON = "{\"Id\":\"" + id + "\"}",
                        .creatorCommand = pallinor::ObjectCreatorCommand::docker});
    }
    return list;
}

// What any refresh must do at least: find each new row's old row by id and compare the two.
void bareDiffByID(benchmark::State& state) {
    const std::vector<pallinor::ImageRow> before = rows(false);
    const std::vector<pallinor::ImageRow> after = rows(true);
    for (auto _ : state) {
        std::unordered_map<std::string_view, const pallinor::ImageRow*> old;
        old.reserve(before.size());
        for (const pallinor::ImageRow& row : before) {
            old.emplace(row.id, &row);
        }
        int changed = 0;
        for (const pallinor::ImageRow& row : after) {
            const auto found = old.find(row.id);
            changed += found == old.end() || !(*found->second == row) ? 1 : 0;
        }
        benchmark::DoNotOptimize(changed);
    }
}

// Each iteration applies the other list (a copy, as the page hands over the state's list), so every apply is a
// refresh with 100 changed rows, sorted by Image as the page starts.
void applyRefreshWith100Changes(benchmark::State& state) {
    const std::vector<pallinor::ImageRow> lists[2] = {rows(false), rows(true)};
    pallinor::ImageTableModel model;
    pallinor::ImageTableSortProxy proxy;
    proxy.setSourceModel(&model);
    model.apply(lists[0]);
    int next = 1;
    for (auto _ : state) {
        model.apply(lists[next]);
        next = 1 - next;
    }
    if (model.rowCount() != rowCount || proxy.rowCount() != rowCount) {
        state.SkipWithError("rows missing");
    }
}

// Each iteration sorts the other way round, so every sort moves every row.
void bareStableSortOfNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (const pallinor::ImageRow& row : rows(false)) {
        names.push_back(row.name);
    }
    bool ascending = false;
    for (auto _ : state) {
        std::vector<const std::string*> order;
        order.reserve(names.size());
        for (const std::string& name : names) {
            order.push_back(&name);
        }
        std::stable_sort(order.begin(), order.end(), [ascending](const std::string* left, const std::string* right) {
            const auto result = pallinor::localizedStandardCompare(*left, *right);
            return ascending ? result < 0 : result > 0;
        });
        benchmark::DoNotOptimize(order.data());
        ascending = !ascending;
    }
}

void proxySortByImage(benchmark::State& state) {
    pallinor::ImageTableModel model;
    pallinor::ImageTableSortProxy proxy;
    proxy.setSourceModel(&model);
    model.apply(rows(false));
    bool ascending = false;
    for (auto _ : state) {
        proxy.sort(static_cast<int>(pallinor::ImageTableColumn::image),
                   ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
}

BENCHMARK(bareDiffByID)->Unit(benchmark::kMillisecond);
BENCHMARK(applyRefreshWith100Changes)->Unit(benchmark::kMillisecond);
BENCHMARK(bareStableSortOfNames)->Unit(benchmark::kMillisecond);
BENCHMARK(proxySortByImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto apply = times.time("applyRefreshWith100Changes");
        const auto diff = times.time("bareDiffByID");
        if (apply && diff) {
            std::printf("refresh: %.2f ms (goal: under 16 ms); refresh / bare diff: %.2f (goal: within 3)\n", *apply,
                        *apply / *diff);
        }
        const auto sorted = times.time("proxySortByImage");
        const auto bare = times.time("bareStableSortOfNames");
        if (sorted && bare) {
            std::printf("sort by Image: %.2f ms; proxy / bare stable_sort: %.2f (goal: within 1.5)\n", *sorted,
                        *sorted / *bare);
        }
    });
}
