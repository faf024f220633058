// The window's start-up budgets, measured on the real binary on the offscreen platform: the first main window
// painted within 0.5 s of the process's start (the binary measures it against the kernel's start time and logs
// it), and the resident memory of the idle application under 150 MB. Each run gets its own temporary HOME and
// XDG folders, so the user's settings are never read.
//   build/bench/window_startup_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each benchmark launches the binary as a child process and appends one figure per iteration to a
// vector of its own at file scope. After all benchmarks have run, main() reduces each vector to
// its median, compares that with the budget and turns the verdict into the exit status. A
// benchmark filtered out on the command line leaves its vector empty and is not judged.
constexpr double firstPaintBudgetMilliseconds = 500;
constexpr double idleMemoryBudgetMegabytes = 150;

// In milliseconds, and idleMemories in megabytes. Repetitions of a benchmark add to the same
// vector, so three repetitions of five iterations give the median 15 samples.
std::vector<double> firstPaints;
std::vector<double> idleMemories;

// The environment starts empty, so the child gets just the variables inserted here and inherits
// nothing else. The folder must outlive the child: callers declare it before the QProcess, so it
// is removed after the process object is gone.
QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

std::optional<double> residentMegabytes(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The value follows the six characters of "VmRSS:"; stod skips the blanks before it
            // and stops at the unit. The kernel counts in kB, so 153600 gives 150.
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    // Reached when the status file cannot be opened or has no such line, as for a process that has
    // already ended.
    return std::nullopt;
}

void firstWindowPainted(benchmark::State& state) {
    const QRegularExpression reported("First window painted (\\d+) ms after start");
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(isolatedEnvironment(home));
        process.start(PALLINOR_BINARY, {"--report-first-paint"});
        // This is false on a timeout and also when the binary cannot be started, so both end in
        // the same error.
        if (!process.waitForFinished(30'000)) {
            process.kill();
            process.waitForFinished();
            state.SkipWithError("the binary did not paint and quit within 30 s");
            return;
        }
        const QRegularExpressionMatch match = reported.match(QString::fromUtf8(process.readAllStandardOutput()));
        if (!match.hasMatch()) {
            state.SkipWithError("the binary did not report its first paint");
            return;
        }
        const double milliseconds = match.captured(1).toDouble();
        firstPaints.push_back(milliseconds);
        // Manual time is given in seconds: a reported 420 ms is recorded as 0.42. The child's own
        // figure counts, not how long launching and quitting took here.
        state.SetIterationTime(milliseconds / 1000.0);
    }
}
BENCHMARK(firstWindowPainted)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void idleResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(isolatedEnvironment(home));
        process.start(PALLINOR_BINARY, {});
        QByteArray output;
        // Output is accumulated because the message may arrive split over two reads. The 30 s
        // limit applies to each wait for new output, not to the whole loop.
        while (!output.contains("[Pallinor] Application launched") && process.waitForReadyRead(30'000)) {
            output += process.readAllStandardOutput();
        }
        // Idle: the window is up and the start-up work has settled.
        QThread::sleep(3);
        // Must be read before terminate(), while the process still has its memory.
        const std::optional<double> megabytes = residentMegabytes(process.processId());
        process.terminate();
        if (!process.waitForFinished(10'000)) {
            process.kill();
            process.waitForFinished();
        }
        // Checked after the child has been stopped, so the early return leaves no process running.
        if (!megabytes) {
            state.SkipWithError("the binary's memory could not be read");
            return;
        }
        idleMemories.push_back(*megabytes);
        state.counters["resident_MB"] = *megabytes;
    }
}
// The reported time includes the settling pause; the result is the resident_MB counter.
BENCHMARK(idleResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool withinBudget = true;
    if (!firstPaints.empty()) {
        const double paint = median(firstPaints);
        std::cout << "first window painted: median " << paint << " ms (budget " << firstPaintBudgetMilliseconds
                  << " ms)\n";
        // The comparison is strict: a median of exactly 500 ms is over budget.
        withinBudget = withinBudget && paint < firstPaintBudgetMilliseconds;
    }
    if (!idleMemories.empty()) {
        const double memory = median(idleMemories);
        std::cout << "idle resident memory: " << memory << " MB (budget " << idleMemoryBudgetMegabytes << " MB)\n";
        withinBudget = withinBudget && memory < idleMemoryBudgetMegabytes;
    }
    std::cout << (withinBudget ? "within budget\n" : "OVER BUDGET\n");
    return withinBudget ? 0 : 1;
}
