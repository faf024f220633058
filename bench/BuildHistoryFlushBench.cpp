// The build history panel on a 10 MB build output: a 2-second flush of new output appended, read and shown at
// the end (goal: under 5 ms), against the whole output set anew in the same panel, read in all its slices
// and shown (goal: the append within a twentieth of it). Times are the main thread's processor time up to the
// painting of the view; the median wall time and the median time before the painting are counters beside it.
//   build/bench/build_history_flush_bench --benchmark_repetitions=5
#include "app/model/BuildHistoryRecord.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"
#include "app/state/ManualScheduler.h"
#include "app/ui/images/BuildHistoryView.h"
#include "app/ui/kit/LogTextView.h"

#include "BaselineReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pallinor::BuildHistoryRecord;

constexpr std::size_t outputBytes = 10'000'000;
// What a busy build prints in 2 seconds.
constexpr std::size_t flushBytes = 16 * 1024;

std::string buildLines(std::size_t bytes, const char* step) {
    std::string text;
    text.reserve(bytes + 128);
    char line[128];
    for (int i = 0; text.size() < bytes; ++i) {
        const int length = std::snprintf(line, sizeof line, "#%d %s %08d: compiling src/module_%d.cpp ... done\n",
                                         i % 40, step, i, i % 977);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

// The main thread's processor time: on a shared machine the wall clock also counts other processes' turns.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Seconds {
    double wall = 0;
    double processor = 0;
    double update = 0; // the processor time before the painting
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Reports the processor time as the iteration's, and the medians of the wall time and of the update before
// the painting as counters.
class IterationTimes {
public:
    void add(benchmark::State& state, Seconds seconds) {
        state.SetIterationTime(seconds.processor);
        wall_.push_back(seconds.wall * 1e3);
        update_.push_back(seconds.update * 1e3);
    }
    void report(benchmark::State& state, double& updateMedian) {
        state.counters["median_wall_ms"] = median(wall_);
        updateMedian = median(update_);
        state.counters["median_update_ms"] = updateMedian;
    }

private:
    std::vector<double> wall_;
    std::vector<double> update_;
};

double appendUpdateMs = 0;
double anewUpdateMs = 0;

struct Panel {
    std::filesystem::path scratch;
    std::shared_ptr<pallinor::ManualScheduler> scheduler = std::make_shared<pallinor::ManualScheduler>();
    std::unique_ptr<pallinor::AppState> state;
    std::unique_ptr<pallinor::BuildHistoryView> view;

    explicit Panel(std::filesystem::path folder)
        : scratch(std::move(folder)) {
        auto defaults = std::make_shared<pallinor::InMemoryUserDefaults>();
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setBool("containerEnabled", false);
        defaults->setBool("dockerEnabled", false);
        defaults->setString("awsCLIBinaryPath", "");
        pallinor::AppStateDependencies dependencies = pallinor::AppStateDependencies::makeDefault(
            defaults, std::make_shared<pallinor::InMemorySymmetricKeyStore>());
        dependencies.credentialTokenRoot = scratch / "tokens";
        dependencies.buildLogFolder = scratch / "build-logs";
        dependencies.scheduler = scheduler;
        state = std::make_unique<pallinor::AppState>(std::move(dependencies));
        view = std::make_unique<pallinor::BuildHistoryView>(*state, nullptr);
        view->resize(900, 700);
        view->show();
    }

    // The state's own work (the record updated, the map replaced) is left out: the signals wait for the
    // panel's sync, which is what is measured.
    void put(BuildHistoryRecord record) {
        const QSignalBlocker quiet(state.get());
        pallinor::BuildHistoryMap histories = state->buildHistories();
        const std::string id = record.id;
        histories[id] = std::move(record);
        state->setBuildHistories(std::move(histories));
        state->setSelectedBuildHistoryID(id);
    }

    // From the panel's sync to the output shown, with every slice of reading done.
    Seconds showTimed() {
        const double cpuStart = threadSeconds();
        QElapsedTimer clock;
        clock.start();
        view->sync();
        while (view->outputView()->isBusy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const double updated = threadSeconds();
        view->outputView()->viewport()->repaint();
        return {static_cast<double>(clock.nsecsElapsed()) / 1e9, threadSeconds() - cpuStart, updated - cpuStart};
    }
};

BuildHistoryRecord record(const std::string& image, std::string output) {
    return {.id = BuildHistoryRecord::identifier(pallinor::ObjectCreatorCommand::docker, image),
            .runtime = pallinor::ObjectCreatorCommand::docker,
            .imageName = image,
            .output = std::move(output),
            .isRunning = true};
}

std::filesystem::path scratch;

void flushAppended(benchmark::State& state) {
    Panel panel(scratch);
    BuildHistoryRecord shown = record("web", buildLines(outputBytes, "early"));
    shown.output.reserve(outputBytes + 1024 * flushBytes);
    panel.put(shown);
    panel.showTimed();
    const std::string flush = buildLines(flushBytes, "flush");
    IterationTimes times;
    for (auto _ : state) {
        // A flush comes every 2 seconds, so each one also scrolls.
        panel.scheduler->advance(std::chrono::seconds(2));
        shown.output += flush;
        panel.put(shown);
        times.add(state, panel.showTimed());
    }
    times.report(state, appendUpdateMs);
    if (panel.view->shownOutput().size() != shown.output.size() || !panel.view->outputView()->isAtBottom()) {
        state.SkipWithError("the flush was not shown at the end");
    }
}
BENCHMARK(flushAppended)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void wholeOutputSetAnew(benchmark::State& state) {
    Panel panel(scratch);
    const BuildHistoryRecord first = record("web", buildLines(outputBytes, "first"));
    const BuildHistoryRecord second = record("api", buildLines(outputBytes, "second"));
    panel.put(first);
    panel.showTimed();
    bool showsFirst = true;
    IterationTimes times;
    for (auto _ : state) {
        panel.put(showsFirst ? second : first);
        showsFirst = !showsFirst;
        times.add(state, panel.showTimed());
    }
    times.report(state, anewUpdateMs);
}
BENCHMARK(wholeOutputSetAnew)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    scratch = std::filesystem::temp_directory_path() / ("pallinor-build-history-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    QApplication application(argc, argv);
    const int result = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        const auto append = times.time("flushAppended");
        const auto anew = times.time("wholeOutputSetAnew");
        if (!append || !anew) {
            return;
        }
        std::printf("flush appended: %.3f ms (goal: under 5 ms): %s\n", *append, *append < 5 ? "met" : "missed");
        std::printf("flush appended / whole output set anew: %.3f ms / %.3f ms = %.4f (goal: at most 0.05): %s\n",
                    *append, *anew, *append / *anew, *append <= 0.05 * *anew ? "met" : "missed");
        std::printf("the same before painting (medians): %.3f ms / %.3f ms = %.4f\n", appendUpdateMs, anewUpdateMs,
                    appendUpdateMs / anewUpdateMs);
    });
    std::filesystem::remove_all(scratch);
    return result;
}
