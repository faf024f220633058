// BaselineReporter: prints Google Benchmark's usual table and keeps each benchmark's time (the median when
// repetitions run, so one noisy sample does not stand for it), so that a benchmark can close with its ratio
// against a named baseline. Times are in each benchmark's own unit.
//   int main(int argc, char** argv) {
//       return runBenchmarksWithBaseline(argc, argv, [](const BaselineReporter& times) { ... times.time("x") ... });
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::bench {

class BaselineReporter : public benchmark::ConsoleReporter {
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

    std::optional<double> time(const std::string& name) const {
        for (const auto* values : {&medians_, &samples_}) {
            if (const auto found = values->find(name); found != values->end()) {
                return found->second;
            }
        }
        return std::nullopt;
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> samples_;
};

// Runs the registered benchmarks, then hands their times to `report`.
inline int runBenchmarksWithBaseline(int argc, char** argv,
                                     const std::function<void(const BaselineReporter&)>& report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace pallinor::bench
