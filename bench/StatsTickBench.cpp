// One statistics tick of the Stats page's four cards with 8 containers (48 lines of 300 samples): the merge of
// the new batch, the update of every card's series and their repaint (goal: under 16 ms), against a repaint of
// the unchanged cards in the same run (goal: at most 2 times).
//   build/bench/stats_tick_bench --benchmark_repetitions=5
#include "app/model/AccessibleTheme.h"
#include "app/model/StatsHistoryMerge.h"
#include "app/ui/panels/StatsCards.h"
#include "app/ui/panels/StatsChartCard.h"
#include "app/ui/panels/StatsLegend.h"

#include "BaselineReporter.h"

#include <QApplication>
#include <QChartView>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using pallinor::ContainerStatsSnapshot;
using pallinor::StatsChartCard;

constexpr int containerCount = 8;

std::vector<ContainerStatsSnapshot> batchAt(int tick) {
    std::vector<ContainerStatsSnapshot> batch;
    for (int c = 0; c < containerCount; ++c) {
        const std::int64_t v = tick * (c + 1) * 1000;
        batch.push_back({.id = pallinor::UUID::random(),
                         .timestamp = pallinor::Date::fromUnixSeconds(1'765'000'000.0 + tick * 5),
                         .containerID = "container-" + std::to_string(c),
                         .blockReadBytes = v,
                         .blockWriteBytes = v / 2,
                         .cpuUsageUsec = v * 7,
                         .memoryUsageBytes = 50'000'000 + v,
                         .networkRxBytes = v * 3,
                         .networkTxBytes = v});
    }
    return batch;
}

struct Page {
    QWidget window;
    std::vector<StatsChartCard*> cards;
    std::vector<ContainerStatsSnapshot> history;
    int tick = 0;

    Page() {
        cards = pallinor::makeStatsCards(&window);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            cards[i]->setGeometry(static_cast<int>(i % 2) * 500, static_cast<int>(i / 2) * 400, 480, 380);
        }
        window.resize(1000, 800);
        window.show();
        while (tick < static_cast<int>(pallinor::statsSamplesPerContainer)) {
            history = pallinor::mergeStatsSnapshots(history, batchAt(++tick));
        }
        update();
    }

    void update() {
        const auto legend = pallinor::statsLegend(history, pallinor::AccessibleTheme{}.chartPalette());
        for (StatsChartCard* card : cards) {
            card->show(legend, history, false, 5);
        }
    }

    // grab() paints the chart whether or not the offscreen window would.
    void repaint() {
        for (StatsChartCard* card : cards) {
            benchmark::DoNotOptimize(card->chartView()->grab());
        }
    }
};

// Made in main after the application and gone before it.
Page* currentPage = nullptr;

Page& page() {
    return *currentPage;
}

void tickMergeUpdateRepaint(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        p.history = pallinor::mergeStatsSnapshots(p.history, batchAt(++p.tick));
        p.update();
        p.repaint();
    }
}
BENCHMARK(tickMergeUpdateRepaint)->Unit(benchmark::kMillisecond);

void repaintUnchangedCards(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        p.repaint();
    }
}
BENCHMARK(repaintUnchangedCards)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto statsPage = std::make_unique<Page>();
    currentPage = statsPage.get();
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        const auto tick = times.time("tickMergeUpdateRepaint");
        const auto repaint = times.time("repaintUnchangedCards");
        if (tick && repaint && *repaint > 0) {
            std::printf("tick: %.2f ms (goal: under 16); tick / repaint: %.2f (goal: at most 2)\n", *tick,
                        *tick / *repaint);
        }
    });
}
