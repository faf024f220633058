// The Docker networks page when AppState republishes 1,000 networks of which one changed (no fetch), through the
// page, against the stack-drawn table's apply of the same rows alone in the same run (goal: the page at most 1.5
// times the table); each includes the deletions, layout pass and other posted events that follow it. Also prints how
// many widgets such a republish makes (goal: none: the changed row is updated in place).
//   build/bench/docker_networks_page_bench --benchmark_repetitions=5
#include "app/ui/docker/DockerNetworkView.h"

#include "BaselineReporter.h"
#include "OfflineFormState.h"
#include "WidgetSettling.h"

#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StackTable.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using pallinor::NetworkRow;
using pallinor::StackTable;
using pallinor::StackTableRow;

constexpr int networkCount = 1000;

std::vector<NetworkRow> networks(const std::string& changedMode) {
    std::vector<NetworkRow> list;
    for (int index = 0; index < networkCount; ++index) {
        const std::string name = "network-" + std::to_string(index);
        const std::string prefix = "10." + std::to_string(index / 250) + "." + std::to_string(index % 250);
        list.push_back({"id-" + name, name, index == networkCount / 2 ? changedMode : "bridge", prefix + ".0/24",
                        prefix + ".1", "", std::nullopt});
    }
    return list;
}

// The rows the page hands its table for the same networks.
std::vector<StackTableRow> tableRows(const std::vector<NetworkRow>& list) {
    std::vector<StackTableRow> rows;
    for (const NetworkRow& network : list) {
        rows.push_back(
            {network.id,
             {{network.name}, {network.mode}, {network.ipv4Subnet}, {network.ipv4Gateway}, {network.ipv6Subnet}},
             "dockerNetwork.row." + network.name,
             "Docker network " + network.name + ", mode " + network.mode + ", IPv4 subnet " + network.ipv4Subnet});
    }
    return rows;
}

struct Subjects {
    Subjects()
        : state(pallinor::bench::offlineFormState(folder.path().toStdString()))
        , page(std::make_unique<pallinor::DockerNetworkView>(*state))
        , table(std::make_unique<StackTable>(
              std::vector<pallinor::StackTableColumn>{{QStringLiteral("Name"), pallinor::TextStyle::body, 200},
                                                      {QStringLiteral("Mode"), pallinor::TextStyle::body, 100},
                                                      {QStringLiteral("IPv4"), pallinor::TextStyle::body, 150},
                                                      {QStringLiteral("IPv4 Gateway"), pallinor::TextStyle::body, 150},
                                                      {QStringLiteral("IPv6"), pallinor::TextStyle::body}},
              StackTable::Style::framed)) {
        page->resize(1000, 700);
        page->show();
        // The fetch on show (Docker is off here, so it lists nothing) ends before the rows arrive.
        pallinor::BackgroundTasks::drain(pallinor::screenTaskCounter());
        state->setDockerNetworks(networks("bridge"));
        table->resize(1000, 700);
        table->show();
        table->setRows(tableRows(networks("bridge")));
        pallinor::bench::settleWidgets();
    }

    QTemporaryDir folder;
    std::unique_ptr<pallinor::AppState> state;
    std::unique_ptr<pallinor::DockerNetworkView> page;
    std::unique_ptr<StackTable> table;
};

Subjects* subjects = nullptr;

void republishThroughThePage(benchmark::State& state) {
    const std::vector<std::vector<NetworkRow>> lists{networks("macvlan"), networks("bridge")};
    std::size_t next = 0;
    for (auto _ : state) {
        subjects->state->setDockerNetworks(lists[next]);
        pallinor::bench::settleWidgets();
        pallinor::bench::deliverPostedEventsUntimed(state);
        next = 1 - next;
    }
}
BENCHMARK(republishThroughThePage)->Unit(benchmark::kMillisecond);

void stackTableApplyAlone(benchmark::State& state) {
    const std::vector<std::vector<StackTableRow>> lists{tableRows(networks("macvlan")), tableRows(networks("bridge"))};
    std::size_t next = 0;
    for (auto _ : state) {
        subjects->table->setRows(lists[next]);
        pallinor::bench::settleWidgets();
        pallinor::bench::deliverPostedEventsUntimed(state);
        next = 1 - next;
    }
}
BENCHMARK(stackTableApplyAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Subjects shared;
    subjects = &shared;
    const qsizetype widgetsBefore = shared.page->findChildren<QWidget*>().size();
    shared.state->setDockerNetworks(networks("macvlan"));
    pallinor::bench::settleWidgets();
    const qsizetype made = shared.page->findChildren<QWidget*>().size() - widgetsBefore;
    shared.state->setDockerNetworks(networks("bridge"));
    pallinor::bench::settleWidgets();
    std::printf("rows shown: %zu; widgets made by a republish with one changed row: %lld (goal: 0)\n",
                shared.page->table()->rowCount(), static_cast<long long>(made));
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        const auto page = times.time("republishThroughThePage");
        const auto table = times.time("stackTableApplyAlone");
        if (page && table && *table > 0) {
            std::printf("page / table apply alone: %.3f (goal: at most 1.5)\n", *page / *table);
        }
    });
}
