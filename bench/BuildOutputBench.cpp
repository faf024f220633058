// A build's output gathered by BuildHistoryBook::appendOutput: 100 MB in 4 KiB pieces into one running history,
// against plain std::string appends of the same pieces. Goal: within 1.5 times the plain appends.
//   build/bench/build_output_bench --benchmark_repetitions=5
#include "app/model/BuildHistoryBook.h"

#include "BaselineReporter.h"

#include <malloc.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t pieceBytes = 4 * 1024;
constexpr std::size_t totalBytes = 100 * 1024 * 1024;

const std::string& piece() {
    static const std::string text = [] {
        std::string built;
        const std::string line = "Step 3/9 : RUN make -j8 && make install  # compiling src/module.c\n";
        while (built.size() + line.size() <= pieceBytes) {
            built += line;
        }
        built.append(pieceBytes - built.size() - 1, '.');
        return built + "\n";
    }();
    return text;
}

void plainStringAppends(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (std::size_t sent = 0; sent < totalBytes; sent += pieceBytes) {
            text += piece();
        }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(plainStringAppends)->Unit(benchmark::kMillisecond);

void appendBuildOutput(benchmark::State& state) {
    const std::vector<pallinor::BuildHistoryTarget> targets =
        pallinor::BuildHistoryBook::makeTargets(pallinor::ObjectCreatorCommand::container, {"app:1"}, "/src/app");
    const std::vector<std::string> historyIDs = {targets.front().id};
    for (auto _ : state) {
        pallinor::BuildHistoryBook book;
        book.begin(historyIDs.front(), pallinor::ObjectCreatorCommand::container, targets, "container build -t app:1 .",
                   pallinor::Date::sinceReferenceDate(800000000));
        for (std::size_t sent = 0; sent < totalBytes; sent += pieceBytes) {
            book.appendOutput(piece(), historyIDs);
        }
        benchmark::DoNotOptimize(&book);
    }
}
BENCHMARK(appendBuildOutput)->Unit(benchmark::kMillisecond);

// Every buffer, of every thread, comes from the one main heap, which keeps what it freed (no mapping of its own,
// no trimming), so that a run does not pay the kernel's first touch of fresh pages at each growth of a large
// string: on a virtual machine that cost, the same for the baseline, outweighs the copying and grows with the
// size of one allocation.
void keepHeapMemory() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

} // namespace

int main(int argc, char** argv) {
    keepHeapMemory();
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto plain = times.time("plainStringAppends");
        const auto book = times.time("appendBuildOutput");
        if (plain && book) {
            std::fprintf(stderr,
                         "100 MB of build output in 4 KiB pieces: %.1f ms, plain appends: %.1f ms, ratio %.2f "
                         "(goal: at most 1.5): %s\n",
                         *book, *plain, *book / *plain, *book / *plain <= 1.5 ? "met" : "missed");
        }
    });
}
