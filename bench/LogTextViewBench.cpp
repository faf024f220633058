// The one view of long texts on a log of 1,000,000 lines of 70 bytes, each with a colour sequence: the first
// painting (goal: within 1 s), the resident memory it adds with the text (goal: at most 1.5 times the text, the
// view's index and styles included; the median of the repetitions is printed), the index
// against `sed` stripping the sequences from the same file (goal: at least 2 times as fast), a 4 KiB append
// painted (goal: median under 2 ms, within 2 times QPlainTextEdit::appendPlainText of the same bytes), and a
// typed query (goal: no slice over 50 ms, the scan within 3 times `grep -i -F` writing every match of the same file to
// a file).
//   build/bench/log_text_view_bench
#include "app/model/LogDocument.h"
#include "app/ui/kit/LogTextView.h"

#include "BaselineReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int lineCount = 1'000'000;
const std::string needle = "NeedLe";

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double residentBeforeText = 0;
// The resident memory each first painting added with the text, divided by the text's size.
std::vector<double> addedPerText;

// Every line is 70 bytes with its line feed; one line in 1,000 holds the needle.
const std::string& bigLog() {
    static const std::string text = [] {
        residentBeforeText = residentMegabytes();
        std::string log;
        log.reserve(static_cast<std::size_t>(lineCount) * 70);
        char line[80];
        for (int i = 0; i < lineCount; ++i) {
            const char* word = i % 1000 == 0 ? "needle" : "worker";
            const int length =
                std::snprintf(line, sizeof line,
                              "\x1b[3%dm2026-12-16 06:00:00 INFO\x1b[0m %s %08d request was done ok\n", i % 8, word, i);
            log.append(line, static_cast<std::size_t>(length));
        }
        return log;
    }();
    return text;
}

const std::string& logFile() {
    static const std::string path = [] {
        std::string name = "/tmp/pallinor-log-bench-XXXXXX";
        const int fd = mkstemp(name.data());
        const std::string& text = bigLog();
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = write(fd, text.data() + at, text.size() - at);
            if (written <= 0) {
                std::abort();
            }
            at += static_cast<std::size_t>(written);
        }
        close(fd);
        return name;
    }();
    return path;
}

void runCommand(const std::string& command) {
    if (std::system(command.c_str()) == -1) {
        std::abort();
    }
}

void waitUntilIdle(const pallinor::LogTextView& view, double* longestSliceMs = nullptr) {
    QElapsedTimer slice;
    while (view.isBusy()) {
        slice.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (longestSliceMs) {
            *longestSliceMs = std::max(*longestSliceMs, static_cast<double>(slice.nsecsElapsed()) / 1e6);
        }
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // A run without iterations (the library may make one) has no median.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// From setText to the first lines painted; the rest is read in slices after.
void firstPaint(benchmark::State& state) {
    const std::string& text = bigLog();
    double addedMB = 0;
    double wholeIndexMs = 0;
    for (auto _ : state) {
        pallinor::LogTextView view;
        view.resize(900, 700);
        view.show();
        QElapsedTimer clock;
        clock.start();
        view.setText(&text, pallinor::LogDocument::Mode::ansi);
        view.viewport()->repaint();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        waitUntilIdle(view);
        wholeIndexMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        addedMB = residentMegabytes() - residentBeforeText;
    }
    state.counters["added_MB_with_text"] = addedMB;
    state.counters["whole_read_ms"] = wholeIndexMs;
    addedPerText.push_back(addedMB * 1024 * 1024 / static_cast<double>(text.size()));
}
BENCHMARK(firstPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void indexWholeLog(benchmark::State& state) {
    const std::string& text = bigLog();
    for (auto _ : state) {
        pallinor::LogDocument document(pallinor::LogDocument::Mode::ansi);
        document.extend(text);
        benchmark::DoNotOptimize(document.lineCount());
    }
}
BENCHMARK(indexWholeLog)->Iterations(3)->Unit(benchmark::kMillisecond);

void sedStripsTheSequences(benchmark::State& state) {
    const std::string command = "sed -E 's/\\x1b\\[[0-9;]*m//g' " + logFile() + " > /dev/null";
    for (auto _ : state) {
        runCommand(command);
    }
}
BENCHMARK(sedStripsTheSequences)->Iterations(3)->Unit(benchmark::kMillisecond);

std::string chunkOf4KiB() {
    std::string chunk;
    while (chunk.size() < 4096) {
        chunk += "\x1b[32m2026-12-16 06:00:01 INFO\x1b[0m appended line of the followed log ok\n";
    }
    chunk.resize(4095);
    chunk.push_back('\n');
    return chunk;
}

void appendToTheView(benchmark::State& state) {
    std::string text = bigLog();
    const std::string chunk = chunkOf4KiB();
    // The log's own growth belongs to its owner; reserved, so the view's work is what is measured.
    text.reserve(text.size() + 256 * chunk.size());
    pallinor::LogTextView view;
    view.resize(900, 700);
    view.show();
    view.setText(&text, pallinor::LogDocument::Mode::ansi);
    waitUntilIdle(view);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        text.append(chunk);
        view.textAppended();
        view.scrollToBottom();
        view.viewport()->repaint();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(appendToTheView)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void appendToAPlainTextEdit(benchmark::State& state) {
    const QString chunk = QString::fromStdString(chunkOf4KiB());
    QPlainTextEdit edit;
    edit.resize(900, 700);
    edit.show();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        edit.appendPlainText(chunk);
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
        edit.viewport()->repaint();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(appendToAPlainTextEdit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The whole scan of a typed query, slice by slice as the event loop runs them.
void typedQueryScan(benchmark::State& state) {
    const std::string& text = bigLog();
    pallinor::LogTextView view;
    view.resize(900, 700);
    view.show();
    view.setText(&text, pallinor::LogDocument::Mode::ansi);
    waitUntilIdle(view);
    double longestSliceMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer first;
        first.start();
        view.setQuery(needle, "en-US", pallinor::LogTextView::QueryUse::filterAndMark);
        longestSliceMs = std::max(longestSliceMs, static_cast<double>(first.nsecsElapsed()) / 1e6);
        waitUntilIdle(view, &longestSliceMs);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (view.shownLineCount() != lineCount / 1000) {
            state.SkipWithError("the query kept the wrong lines");
        }
        view.setQuery("", "en-US", pallinor::LogTextView::QueryUse::filterAndMark);
        waitUntilIdle(view);
    }
    state.counters["longest_slice_ms"] = longestSliceMs;
}
BENCHMARK(typedQueryScan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The matches go to a file: grep writing to /dev/null stops at the first match, and the first line holds one.
void grepFindsTheQuery(benchmark::State& state) {
    const std::string matches = logFile() + ".matches";
    const std::string command = "grep -i -F " + needle + " " + logFile() + " > " + matches;
    for (auto _ : state) {
        runCommand(command);
    }
    std::remove(matches.c_str());
}
BENCHMARK(grepFindsTheQuery)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        // Only the ratios whose two sides ran (a filtered run leaves some out).
        const auto printRatio = [&](const char* label, const char* numerator, const char* denominator,
                                    const char* goal) {
            const auto a = times.time(numerator);
            const auto b = times.time(denominator);
            if (a && b && *b > 0) {
                std::printf("%s: %.2f (goal: %s)\n", label, *a / *b, goal);
            }
        };
        if (!addedPerText.empty()) {
            std::printf("memory added with the text / text: %.2f (goal: at most 1.5)\n", median(addedPerText));
        }
        printRatio("sed / index", "sedStripsTheSequences", "indexWholeLog", "at least 2");
        printRatio("view append / QPlainTextEdit append", "appendToTheView", "appendToAPlainTextEdit", "at most 2");
        printRatio("query scan / grep -i -F writing its matches", "typedQueryScan", "grepFindsTheQuery", "at most 3");
    });
    std::remove(logFile().c_str());
    return result;
}
