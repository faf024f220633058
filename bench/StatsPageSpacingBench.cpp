// The Stats page against the real engine with 20 running containers and the 5-second interval, for two minutes:
// the spacing of consecutive samples (goal: every one 5 s, within 0.5 s), by the samples' own times (the points
// of the charts) and by the moments the page received them, against the interval set; and how long each
// refresh took from its start to its samples. The state runs as the application runs it: the page selected,
// its loop on the real clock and the worker pool. The container runtime is switched off, so only Docker is asked.
// One repetition takes two minutes.
//   d=$(scripts/start-dockerd); export PALLINOR_TEST_DOCKER_SOCKET=$d/docker.sock
//   build/bench/stats_page_spacing_bench
//   scripts/stop-dockerd $d
#include "BaselineReporter.h"
#include "EngineSleepers.h"

#include "app/base/Date.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int containerCount = 20;
constexpr int intervalSeconds = 5;
constexpr double watchedSeconds = 120;
constexpr double allowedDeviationSeconds = 0.5;

std::filesystem::path scratchFolder;

struct Spread {
    double smallest = 0;
    double median = 0;
    double largest = 0;
};

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

std::vector<double> differences(const std::vector<double>& times) {
    std::vector<double> gaps;
    for (std::size_t index = 1; index < times.size(); ++index) {
        gaps.push_back(times[index] - times[index - 1]);
    }
    return gaps;
}

// The worst spacing of all the watches, so a single late sample shows in the verdict.
double largestDeviation = 0;
long samplesMissed = 0;

std::unique_ptr<pallinor::AppState> makeState() {
    auto defaults = std::make_shared<pallinor::InMemoryUserDefaults>();
    defaults->setBool("firstRunPreviewEnabled", false);
    defaults->setBool("containerEnabled", false);
    defaults->setString("dockerSocketLocation", pallinor::bench::engineSocket());
    pallinor::AppStateDependencies dependencies =
        pallinor::AppStateDependencies::makeDefault(defaults, std::make_shared<pallinor::InMemorySymmetricKeyStore>());
    dependencies.credentialTokenRoot = scratchFolder / "tokens";
    dependencies.buildLogFolder = scratchFolder / "build-logs";
    auto state = std::make_unique<pallinor::AppState>(std::move(dependencies));
    state->setStatsUpdateInterval(intervalSeconds);
    return state;
}

void statsPageForTwoMinutes(benchmark::State& state) {
    const char* socket = pallinor::bench::engineSocket();
    if (socket == nullptr) {
        state.SkipWithError("PALLINOR_TEST_DOCKER_SOCKET is unset");
        return;
    }
    const pallinor::bench::RunningSleepers sleepers(socket, containerCount, 600);
    for (auto _ : state) {
        const std::unique_ptr<pallinor::AppState> appState = makeState();
        std::vector<double> sampledAt; // the samples' own time, seconds
        std::vector<double> arrivedAt; // when the page had them, seconds from the selection
        std::vector<double> refreshSeconds;
        long incomplete = 0;
        QElapsedTimer clock;
        QEventLoop loop;
        QObject::connect(appState.get(), &pallinor::AppState::changed, &loop, [&](pallinor::AppStateField field) {
            if (field != pallinor::AppStateField::statsHistory) {
                return;
            }
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            const auto& history = appState->statsHistory();
            if (history.empty()) {
                ++incomplete;
                return;
            }
            const auto newest = std::max_element(history.begin(), history.end(), [](const auto& a, const auto& b) {
                return a.timestamp.timeIntervalSinceReferenceDate() < b.timestamp.timeIntervalSinceReferenceDate();
            });
            const double at = newest->timestamp.timeIntervalSinceReferenceDate();
            const auto inBatch = std::count_if(history.begin(), history.end(), [&](const auto& sample) {
                return sample.timestamp.timeIntervalSinceReferenceDate() == at;
            });
            if (inBatch < containerCount) {
                ++incomplete;
            }
            refreshSeconds.push_back(pallinor::Date::now().timeIntervalSinceReferenceDate() - at);
            sampledAt.push_back(at);
            arrivedAt.push_back(now);
            // Stops right after a refresh, so none is under way when the state goes.
            if (now >= watchedSeconds) {
                appState->selectMenu(pallinor::SidebarItem::containers, false);
                loop.quit();
            }
        });
        clock.start();
        appState->selectMenu(pallinor::SidebarItem::stats, true);
        loop.exec();

        const Spread sampled = spreadOf(differences(sampledAt));
        const Spread arrived = spreadOf(differences(arrivedAt));
        const Spread refresh = spreadOf(refreshSeconds);
        for (const Spread& spread : {sampled, arrived}) {
            largestDeviation = std::max({largestDeviation, std::abs(spread.smallest - intervalSeconds),
                                         std::abs(spread.largest - intervalSeconds)});
        }
        samplesMissed += incomplete;
        std::printf("%zu samples in %.1f s; spacing by the samples' times: %.3f / %.3f / %.3f s, by their arrival: "
                    "%.3f / %.3f / %.3f s (smallest / median / largest); a refresh took %.3f / %.3f / %.3f s; "
                    "samples empty or short of a container: %ld\n",
                    sampledAt.size(), arrivedAt.empty() ? 0.0 : arrivedAt.back(), sampled.smallest, sampled.median,
                    sampled.largest, arrived.smallest, arrived.median, arrived.largest, refresh.smallest,
                    refresh.median, refresh.largest, incomplete);
        state.counters["spacing_median_s"] = sampled.median;
        state.counters["spacing_largest_s"] = std::max(sampled.largest, arrived.largest);
        state.counters["spacing_smallest_s"] = std::min(sampled.smallest, arrived.smallest);
        state.counters["refresh_median_s"] = refresh.median;
    }
}
BENCHMARK(statsPageForTwoMinutes)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // The state's log lines go to a folder of the run's own, not the user's log.
    scratchFolder = std::filesystem::temp_directory_path() / ("pallinor-bench-" + std::to_string(std::time(nullptr)));
    std::filesystem::create_directories(scratchFolder);
    ::setenv("XDG_CACHE_HOME", scratchFolder.c_str(), 1);
    QCoreApplication application(argc, argv);
    const int status = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto&) {
        std::printf("largest distance of a spacing from the %d s interval: %.3f s (goal: at most %.1f): %s; samples "
                    "empty or short of a container: %ld (goal: 0)\n",
                    intervalSeconds, largestDeviation, allowedDeviationSeconds,
                    largestDeviation <= allowedDeviationSeconds && samplesMissed == 0 ? "met" : "missed",
                    samplesMissed);
    });
    std::filesystem::remove_all(scratchFolder);
    return status;
}
