// A followed log into the state's logsOutput: 100 MB (and 10 MB) handed over in 64 KiB chunks by a stream whose
// producer yields them all at once, read by the state's follower thread and appended on the main thread, timed
// from showLogs until the text is whole; against a bare thread appending the same chunks to a std::string. Both
// sides are given the same freshly made chunks, made before their timer starts: the stream hands them over as a
// producer hands over what it read, the bare thread appends them.
// Goals: the 100 MB follow within 1.5 times the bare thread, and its time per megabyte within 1.2 times that of
// the 10 MB follow (no cost that grows with the text). The stream comes from a container backend of the bench's
// own, so no process runs. The log goes to a temporary folder.
//   build/bench/logs_follow_bench --benchmark_repetitions=5
#include "app/container/ContainerCLIBackend.h"
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"

#include "BaselineReporter.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <malloc.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t chunkBytes = 64 * 1024;
constexpr std::size_t megabyte = 1024 * 1024;

// 64 KiB of log lines.
const std::string& chunk() {
    static const std::string text = [] {
        const std::string line = "2026-07-16T08:00:00Z web[1]: GET /index.html 200 0.4ms\n";
        std::string built;
        while (built.size() + line.size() <= chunkBytes) {
            built += line;
        }
        built.append(chunkBytes - built.size() - 1, '-');
        return built + "\n";
    }();
    return text;
}

// The chunks of the next timed run, either side's.
std::vector<std::string> givenChunks;

// Untimed.
void giveChunks(std::size_t total) {
    givenChunks.assign(total / chunkBytes, chunk());
}

// Every other call goes to the command line; the log stream is the given chunks, all yielded before it returns.
class ChunkLogBackend : public pallinor::ContainerCLIBackend {
public:
    pallinor::ChunkStream streamContainerLogs(const std::string&, bool, bool) override {
        auto [stream, sink] = pallinor::ChunkStream::make();
        for (std::string& given : givenChunks) {
            sink.yield(std::move(given));
        }
        sink.finish();
        return std::move(stream);
    }
};

pallinor::AppState* followingState = nullptr;

// A fresh string each time, as the follow starts from an empty log.
void appendOnBareThread() {
    std::string text;
    std::thread appender([&text] {
        for (const std::string& given : givenChunks) {
            text += given;
        }
    });
    appender.join();
    benchmark::DoNotOptimize(text.data());
}

std::size_t followedBytes = 0;

void followOnce(std::size_t megabytes) {
    followedBytes = megabytes * megabyte;
    followingState->closeLogs();
    followingState->showLogs("web");
    while (followingState->logsOutput().size() < followedBytes) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Each repetition moves 800 MB, the 10 MB follow in ten times the iterations, so that all three are timed alike
// and no one slow iteration stands for a repetition.
constexpr int iterationsOf100MB = 8;

void bareThreadAppend100MB(benchmark::State& state) {
    const std::size_t total = 100 * megabyte;
    for (auto _ : state) {
        state.PauseTiming();
        giveChunks(total);
        state.ResumeTiming();
        appendOnBareThread();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(bareThreadAppend100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterationsOf100MB);

void follow(benchmark::State& state, std::size_t megabytes) {
    for (auto _ : state) {
        state.PauseTiming();
        giveChunks(megabytes * megabyte);
        state.ResumeTiming();
        followOnce(megabytes);
    }
    if (followingState->logsOutput().size() != followedBytes) {
        state.SkipWithError("the follow did not deliver the whole log");
    }
    followingState->closeLogs();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * followedBytes));
}
void followedLog10MB(benchmark::State& state) {
    follow(state, 10);
}
BENCHMARK(followedLog10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10 * iterationsOf100MB);

void followedLog100MB(benchmark::State& state) {
    follow(state, 100);
}
BENCHMARK(followedLog100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterationsOf100MB);

// Every buffer, of every thread, comes from the one main heap, which keeps what it freed (no mapping of its own,
// no trimming), and one follow and one bare append run before the measurement, so that the heap already holds
// the pages both need: on a virtual machine the kernel's first touch of fresh pages outweighs the copying, and
// it would fall on whichever side happens to grow the heap first.
void keepHeapMemory() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void touchHeapPages() {
    giveChunks(100 * megabyte);
    followOnce(100);
    followingState->closeLogs();
    giveChunks(100 * megabyte);
    appendOnBareThread();
}

} // namespace

int main(int argc, char** argv) {
    keepHeapMemory();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("pallinor-bench-" + std::to_string(std::time(nullptr)));
    std::filesystem::create_directories(scratch);
    ::setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    QCoreApplication application(argc, argv);

    auto defaults = std::make_shared<pallinor::InMemoryUserDefaults>();
    defaults->setBool("firstRunPreviewEnabled", false);
    pallinor::AppStateDependencies dependencies =
        pallinor::AppStateDependencies::makeDefault(defaults, std::make_shared<pallinor::InMemorySymmetricKeyStore>());
    dependencies.makeBackend = [](pallinor::ContainerBackendMode) {
        return std::make_unique<ChunkLogBackend>();
    };
    dependencies.credentialTokenRoot = scratch / "tokens";
    dependencies.buildLogFolder = scratch / "build-logs";
    auto appState = std::make_unique<pallinor::AppState>(std::move(dependencies));
    appState->setContainers({pallinor::ContainerRow{.id = "web", .state = "running"}});
    appState->setFollowLogs(true);
    followingState = appState.get();
    touchHeapPages();

    const int status =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto bare = times.time("bareThreadAppend100MB");
            const auto large = times.time("followedLog100MB");
            const auto small = times.time("followedLog10MB");
            if (!bare || !large || !small) {
                return;
            }
            const double perMegabyte = (*large / 100) / (*small / 10);
            std::fprintf(stderr,
                         "100 MB follow: %.1f ms, bare thread: %.1f ms, ratio %.2f (goal: at most 1.5): %s\n"
                         "per megabyte, 100 MB against 10 MB: ratio %.2f (goal: at most 1.2): %s\n",
                         *large, *bare, *large / *bare, *large / *bare <= 1.5 ? "met" : "missed", perMegabyte,
                         perMegabyte <= 1.2 ? "met" : "missed");
        });
    pallinor::BackgroundTasks::drain(appState->followTaskCounter());
    appState.reset();
    std::filesystem::remove_all(scratch);
    return status;
}
