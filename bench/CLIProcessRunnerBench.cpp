// The command runner's cost per run of /bin/true, against the bare posix_spawn + waitpid it is built on. The
// difference is the runner's own overhead (pipes, pidfd, the poll loop), meant to stay under 1 ms per run.
// Spawning is noisy on a busy machine; compare medians of interleaved repetitions:
//   build/bench/runner_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "app/model/RealCLIProcessRunner.h"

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

// Prints the usual table, then the runner's overhead against the bare spawn.
class OverheadReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                samples_[run.run_name.function_name] = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printOverhead() const {
        const auto runner = microseconds("realRunnerTrue");
        const auto bare = microseconds("barePosixSpawnTrue");
        if (!runner || !bare) {
            return;
        }
        std::printf("runner overhead per run: %.1f us (%.2fx the bare spawn; goal: at most 1000 us)\n", *runner - *bare,
                    *runner / *bare);
    }

private:
    // With repetitions, the median stands for the benchmark, not one noisy sample.
    std::optional<double> microseconds(const std::string& name) const {
        for (const auto* values : {&medians_, &samples_}) {
            if (const auto found = values->find(name); found != values->end()) {
                return found->second;
            }
        }
        return std::nullopt;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> samples_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    OverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printOverhead();
    benchmark::Shutdown();
    return 0;
}
