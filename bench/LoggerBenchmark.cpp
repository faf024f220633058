// Lines per second the log gets into its file: each iteration logs a batch and waits until the batch is on disk,
// so the figure is the writer's throughput (size test, open, append, close per line), not just the queueing.
// Baseline: the same line appended by hand with open, write and close, what the writer costs at the least.
#include "app/log/Logger.h"

#include "BaselineReporter.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int linesPerBatch = 1000;
const std::string message = "[DockerSocket] GET /v1.43/containers/json?all=1 -> 200 (1834 bytes)";

std::filesystem::path makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pallinor-bench.XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        std::abort();
    }
    return buffer.data();
}

void BM_LoggerLinesToFile(benchmark::State& state) {
    const std::filesystem::path folder = makeTemporaryFolder();
    {
        pallinor::Logger logger(
            folder, [] { return std::chrono::system_clock::now(); }, [](std::string_view) {});
        for (auto _ : state) {
            for (int i = 0; i < linesPerBatch; ++i) {
                logger.log(message);
            }
            logger.flush();
        }
        state.SetItemsProcessed(state.iterations() * linesPerBatch);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoggerLinesToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BaselineRawAppendPerLine(benchmark::State& state) {
    const std::filesystem::path folder = makeTemporaryFolder();
    const std::string path = (folder / "console.txt").string();
    const std::string line = "2025-01-15T09:30:12.345Z " + message + "\n";
    for (auto _ : state) {
        for (int i = 0; i < linesPerBatch; ++i) {
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            benchmark::DoNotOptimize(::write(descriptor, line.data(), line.size()));
            ::close(descriptor);
        }
    }
    state.SetItemsProcessed(state.iterations() * linesPerBatch);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BaselineRawAppendPerLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto logger = times.time("BM_LoggerLinesToFile");
        const auto byHand = times.time("BM_BaselineRawAppendPerLine");
        if (logger && byHand) {
            std::printf("a batch of %d lines through the log takes %.2f times appending them by hand (no goal is "
                        "set)\n",
                        linesPerBatch, *logger / *byHand);
        }
    });
}
