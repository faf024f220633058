// The command runner's cost per run of /bin/true, against the bare posix_spawn + waitpid it is built on. The
// difference is the runner's own overhead (pipes, pidfd, the poll loop), meant to stay under 1 ms per run.
// Spawning is noisy on a busy machine; compare medians of interleaved repetitions:
//   build/bench/runner_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "app/process/RealCLIProcessRunner.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

namespace {

void realRunnerTrue(benchmark::State& state) {
    pallinor::RealCLIProcessRunner runner;
    for (auto _ : state) {
        const auto result = runner.run("/bin/true", {}, std::nullopt, std::nullopt, std::nullopt);
        if (result.exitCode != 0) {
            state.SkipWithError("/bin/true failed");
        }
    }
}

void barePosixSpawnTrue(benchmark::State& state) {
    char path[] = "/bin/true";
    char* const argv[] = {path, nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        int status = 0;
        if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid) {
            state.SkipWithError("posix_spawn failed");
        }
    }
}

BENCHMARK(realRunnerTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(barePosixSpawnTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

// Prints the usual table, then the runner's overhead against the bare spawn.
int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto runner = times.time("realRunnerTrue");
        const auto bare = times.time("barePosixSpawnTrue");
        if (runner && bare) {
            std::printf("runner overhead per run: %.1f us (%.2fx the bare spawn; goal: at most 1000 us)\n",
                        *runner - *bare, *runner / *bare);
        }
    });
}
