// The system-log filter (filteredSystemLogsOutput) with the query "error" over 50 MB of log lines, one in ten
// holding "Error" or "ERROR": a whole filter (a new query each time, so the cache starts over) against
// `grep -i -F error` on the same text in a file, its output written to a file (grep stops at its first match
// when writing to /dev/null); and the read after a 64 KiB append to the 50 MB (a chunk of whole lines, and one
// ending inside a matching line) against filtering those 64 KiB alone. Goals: the whole filter within 3 times grep; the
// read after an append within twice the 64 KiB filter. The log goes to a temporary folder.
//   build/bench/system_logs_filter_bench --benchmark_repetitions=5
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"

#include "BaselineReporter.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr std::size_t appendBytes = 64 * 1024;

std::filesystem::path scratch;

// About `bytes` of log lines, each ending in a line feed.
std::string logText(std::size_t bytes, int seed) {
    std::string text;
    text.reserve(bytes + 128);
    for (int line = seed; text.size() < bytes; ++line) {
        text += "2026-07-16T08:00:00Z apiserver[" + std::to_string(line) + "]: ";
        switch (line % 20) {
        case 3:
            text += "Error: connection reset by peer\n";
            break;
        case 13:
            text += "request failed with ERROR 503 from the plugin loader\n";
            break;
        default:
            text += "GET /containers/json 200 in 0.4ms from the local socket\n";
        }
    }
    return text;
}

std::unique_ptr<pallinor::AppState> makeState() {
    auto defaults = std::make_shared<pallinor::InMemoryUserDefaults>();
    defaults->setBool("firstRunPreviewEnabled", false);
    pallinor::AppStateDependencies dependencies =
        pallinor::AppStateDependencies::makeDefault(defaults, std::make_shared<pallinor::InMemorySymmetricKeyStore>());
    dependencies.credentialTokenRoot = scratch / "tokens";
    dependencies.buildLogFolder = scratch / "build-logs";
    return std::make_unique<pallinor::AppState>(std::move(dependencies));
}

// Alternating the query's case makes each read a whole new filter with the same result.
void filterWhole(pallinor::AppState& appState, benchmark::State& state) {
    bool capitals = false;
    for (auto _ : state) {
        appState.setSystemLogsSearchQuery(capitals ? "ERROR" : "error");
        capitals = !capitals;
        benchmark::DoNotOptimize(appState.filteredSystemLogsOutput().size());
    }
}

void grepFile(benchmark::State& state) {
    const std::string log = (scratch / "system.log").string();
    { std::ofstream(log, std::ios::binary) << logText(50 * 1024 * 1024, 0); }
    const std::string command = "grep -i -F error '" + log + "' > '" + (scratch / "matched.txt").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("grep failed");
        }
    }
}
BENCHMARK(grepFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void filter50MB(benchmark::State& state) {
    const auto appState = makeState();
    appState->setSystemLogsOutput(logText(50 * 1024 * 1024, 0));
    filterWhole(*appState, state);
}
BENCHMARK(filter50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void filter64KiB(benchmark::State& state) {
    const auto appState = makeState();
    appState->setSystemLogsOutput(logText(appendBytes, 7));
    filterWhole(*appState, state);
}
BENCHMARK(filter64KiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The append itself is not timed: only the read that follows it. With `midLine` each chunk ends inside a matching
// line, as a followed log's chunks may.
void readAfterAppend(benchmark::State& state, bool midLine) {
    const auto appState = makeState();
    appState->setSystemLogsOutput(logText(50 * 1024 * 1024, 0));
    appState->setSystemLogsSearchQuery("error");
    benchmark::DoNotOptimize(appState->filteredSystemLogsOutput().size());
    std::string chunk = logText(appendBytes, 7);
    if (midLine) {
        chunk.resize(chunk.rfind("Error"));
    }
    for (auto _ : state) {
        appState->appendSystemLogsOutput(chunk);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(appState->filteredSystemLogsOutput().size());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void readAfterAppend(benchmark::State& state) {
    readAfterAppend(state, false);
}
BENCHMARK(readAfterAppend)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseManualTime();

void readAfterAppendEndingMidLine(benchmark::State& state) {
    readAfterAppend(state, true);
}
BENCHMARK(readAfterAppendEndingMidLine)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    scratch = std::filesystem::temp_directory_path() / ("pallinor-bench-" + std::to_string(std::time(nullptr)));
    std::filesystem::create_directories(scratch);
    ::setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    QCoreApplication application(argc, argv);
    const int status =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto grep = times.time("grepFile");
            const auto whole = times.time("filter50MB");
            const auto small = times.time("filter64KiB");
            if (grep && whole) {
                std::fprintf(stderr, "50 MB filter: %.1f ms, grep -i -F: %.1f ms, ratio %.2f (goal: at most 3): %s\n",
                             *whole, *grep, *whole / *grep, *whole / *grep <= 3 ? "met" : "missed");
            }
            for (const char* name : {"readAfterAppend", "readAfterAppendEndingMidLine"}) {
                const auto appended = times.time(name);
                if (small && appended) {
                    std::fprintf(stderr, "%s: %.1f us, 64 KiB alone: %.1f us, ratio %.2f (goal: at most 2): %s\n", name,
                                 *appended, *small, *appended / *small, *appended / *small <= 2 ? "met" : "missed");
                }
            }
        });
    std::filesystem::remove_all(scratch);
    return status;
}
