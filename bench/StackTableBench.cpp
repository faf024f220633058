// A refresh of a stack-drawn table of 500 rows of six columns in which one row changed (goal: under 2 ms), against
// a rebuild of every row in the same run (goal: the refresh at most a twentieth of it, and the same rebuild cost at
// every repetition); each includes the deletions, layout pass and other posted events that follow it. Also prints
// how many widgets a refresh that changes nothing makes (goal: none), and counts the live widgets after each rebuild
// (rows let go must be gone).
//   build/bench/stack_table_bench --benchmark_repetitions=5
#include "app/ui/kit/StackTable.h"

#include "BaselineReporter.h"
#include "WidgetSettling.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using pallinor::StackTable;
using pallinor::StackTableRow;
using pallinor::TextStyle;

constexpr int rowCount = 500;

std::vector<StackTableRow> rows(const std::string& idSuffix, const std::string& changedMode) {
    std::vector<StackTableRow> list;
    for (int index = 0; index < rowCount; ++index) {
        const std::string name = "network-" + std::to_string(index);
        list.push_back({name + idSuffix,
                        {{name},
                         {index == rowCount / 2 ? changedMode : "nat"},
                         {"192.168." + std::to_string(index % 250) + ".0/24"},
                         {"192.168." + std::to_string(index % 250) + ".1"},
                         {"fd00::/64"},
                         {"container"}},
                        "network.row." + name,
                        "Network " + name});
    }
    return list;
}

std::unique_ptr<StackTable> makeTable() {
    auto table = std::make_unique<StackTable>(
        std::vector<pallinor::StackTableColumn>{{QStringLiteral("Name"), TextStyle::body, 120},
                                                {QStringLiteral("Mode"), TextStyle::body, 100},
                                                {QStringLiteral("IPv4"), TextStyle::caption, 150},
                                                {QStringLiteral("IPv4 GW"), TextStyle::caption, 120},
                                                {QStringLiteral("IPv6"), TextStyle::caption, 150},
                                                {QStringLiteral("Creator"), TextStyle::caption}},
        StackTable::Style::framed);
    table->resize(1000, 700);
    table->show();
    table->setRows(rows("", "nat"));
    pallinor::bench::settleWidgets();
    return table;
}

StackTable* currentTable = nullptr;

void refreshWithOneChangedRow(benchmark::State& state) {
    const std::vector<std::vector<StackTableRow>> lists{rows("", "hostOnly"), rows("", "nat")};
    std::size_t next = 0;
    for (auto _ : state) {
        currentTable->setRows(lists[next]);
        pallinor::bench::settleWidgets();
        pallinor::bench::deliverPostedEventsUntimed(state);
        next = 1 - next;
    }
}
BENCHMARK(refreshWithOneChangedRow)->Unit(benchmark::kMillisecond);

void rebuildEveryRow(benchmark::State& state) {
    // New ids every time, so no row is kept.
    const std::vector<std::vector<StackTableRow>> lists{rows("-a", "nat"), rows("-b", "nat")};
    std::size_t next = 0;
    for (auto _ : state) {
        currentTable->setRows(lists[next]);
        pallinor::bench::settleWidgets();
        pallinor::bench::deliverPostedEventsUntimed(state);
        next = 1 - next;
    }
    currentTable->setRows(rows("", "nat"));
    pallinor::bench::settleWidgets();
    // Rows let go must be gone: a count that grows across repetitions is a leak.
    state.counters["live_widgets"] = static_cast<double>(QApplication::allWidgets().size());
}
BENCHMARK(rebuildEveryRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::unique_ptr<StackTable> table = makeTable();
    currentTable = table.get();
    const qsizetype widgetsBefore = table->findChildren<QWidget*>().size();
    QWidget* firstRow = table->rowWidget(0);
    table->setRows(rows("", "nat"));
    pallinor::bench::settleWidgets();
    const qsizetype made = table->findChildren<QWidget*>().size() - widgetsBefore;
    std::printf("widgets made by an unchanged refresh: %lld, first row kept: %s (goal: 0, yes)\n",
                static_cast<long long>(made), table->rowWidget(0) == firstRow ? "yes" : "no");
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        const auto changed = times.time("refreshWithOneChangedRow");
        const auto rebuild = times.time("rebuildEveryRow");
        if (changed && rebuild && *rebuild > 0) {
            std::printf("one changed row: %.3f ms (goal: under 2); changed / rebuild: %.4f (goal: at most 0.05)\n",
                        *changed, *changed / *rebuild);
        }
    });
}
