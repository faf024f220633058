// The system logs panel following 50,000 realistic log lines that arrive in 500-line pieces, each piece the
// append of AppState's follow, the panel's update and one painting: every piece under 16 ms of main-thread
// time, the last within 1.5 times the first, and the whole within 3 times a bare QPlainTextEdit appending the
// same pieces without colours (same run).
//   build/bench/system_logs_follow_bench
#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"
#include "app/ui/containers/ContainerSystemLogsPanel.h"
#include "app/ui/kit/LogTextView.h"

#include "BaselineReporter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Must stay a multiple of linesPerPiece: logPieces() hands on full pieces only, so a remainder
// would be dropped. 50,000 / 500 gives 100 pieces.
constexpr int lineCount = 50'000;
constexpr int linesPerPiece = 500;

// Lines as the container system writes them: its services, their subsystems and messages of varied length.
std::vector<std::string> logPieces() {
    const char* const types[] = {"Default", "Info", "Debug", "Error"};
    const char* const processes[] = {
        "container-apiserver:", "container-runtime-linux:", "container-network-vmnet:", "container-core-images:"};
    const char* const systems[] = {"APIServer", "RuntimeService", "NetworkService", "ImagesService"};
    const char* const messages[] = {
        "handled request", "started container web-1 with 4 CPUs and 2048 MiB of memory",
        "pulled layer sha256:3f4e5d6c7b8a9f0e1d2c3b4a5f6e7d8c9b0a1f2e3d4c5b6a7f8e9d0c1b2a3f4e",
        "network default: allocated 192.168.64.12/24 for vm-7"};
    std::vector<std::string> pieces;
    std::string piece;
    char line[512];
    for (int i = 0; i < lineCount; ++i) {
        const int length = std::snprintf(
            line, sizeof line,
            "2026-12-16 %02d:%02d:%02d.%06d-0800 0x%06x  %-11s 0x0       %-6d 0    %s [div.azeva.ririzurud:%s] %s\n",
            9 + i / 3600 % 10, i / 60 % 60, i % 60, (i * 7919) % 1000000, 0x1a2b3c + i % 97, types[i % 4], 300 + i % 7,
            processes[i % 4], systems[i % 4], messages[i * 7 % 4]);
        piece.append(line, static_cast<std::size_t>(length));
        if ((i + 1) % linesPerPiece == 0) {
            pieces.push_back(std::move(piece));
            // A moved-from string has unspecified contents, so it is cleared before the next piece
            // is built in it.
            piece.clear();
        }
    }
    return pieces;
}

// Built on the first call and kept for the whole process, so both benchmarks and all repetitions
// get identical text.
const std::vector<std::string>& pieces() {
    static const std::vector<std::string> made = logPieces();
    return made;
}

// CPU time of the calling thread alone: waiting, and work done on other threads, do not count.
// Only the difference of two readings taken on the same thread means anything.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// All in milliseconds. mediansOf() fills the members by position, so their order must match its
// list.
struct PieceTimes {
    double first = 0;
    double last = 0;
    double longest = 0;
    double whole = 0;
};

// The main thread's time of each piece: `show` hands it on, `paint` paints what it shows.
PieceTimes timePieces(const std::function<void(const std::string&)>& show, const std::function<void()>& paint) {
    PieceTimes times;
    // The loop condition calls pieces() before the first clock reading, so generating the text is
    // never charged to the first piece.
    for (std::size_t index = 0; index < pieces().size(); ++index) {
        const double start = threadMilliseconds();
        show(pieces()[index]);
        paint();
        const double spent = threadMilliseconds() - start;
        // Only index 0 sets the first time, while the last is overwritten on each pass. Pieces of
        // 4, 3 and 6 ms give first 4, last 6, longest 6 and whole 13.
        times.first = index == 0 ? spent : times.first;
        times.last = spent;
        times.longest = std::max(times.longest, spent);
        times.whole += spent;
    }
    return times;
}

void report(benchmark::State& state, const PieceTimes& times) {
    // The benchmark library expects seconds here: a whole of 1500 ms is passed as 1.5. The
    // counters below stay in milliseconds.
    state.SetIterationTime(times.whole / 1e3);
    state.counters["first_piece_ms"] = times.first;
    state.counters["last_piece_ms"] = times.last;
    state.counters["longest_piece_ms"] = times.longest;
}

// Both engines are switched off and the settings and keys are kept in memory. Token and log
// folders lie under the scratch folder, which main() removes at the end.
std::unique_ptr<pallinor::AppState> makeState(const std::filesystem::path& scratch) {
    auto defaults = std::make_shared<pallinor::InMemoryUserDefaults>();
    defaults->setBool("firstRunPreviewEnabled", false);
    defaults->setBool("containerEnabled", false);
    defaults->setBool("dockerEnabled", false);
    pallinor::AppStateDependencies dependencies =
        pallinor::AppStateDependencies::makeDefault(defaults, std::make_shared<pallinor::InMemorySymmetricKeyStore>());
    dependencies.credentialTokenRoot = scratch / "tokens";
    dependencies.buildLogFolder = scratch / "build-logs";
    return std::make_unique<pallinor::AppState>(std::move(dependencies));
}

std::filesystem::path scratch;
// Every repetition's times: the verdicts are drawn from their medians, not from the last run.
std::vector<PieceTimes> panelRuns;
// Filled by the benchmarks and read by main() after the runs. With Iterations(1), each repetition
// adds one entry.
std::vector<PieceTimes> bareRuns;

// Takes the runs by value, because sorting must not reorder the caller's list. Values 3, 9, 5, 7
// sort to 3, 5, 7, 9 and give (5 + 7) / 2 = 6; with 3, 9, 5 the middle one, 5, is returned. No
// runs give 0.
double medianOf(std::vector<PieceTimes> runs, double PieceTimes::*field) {
    if (runs.empty()) {
        return 0;
    }
    std::sort(runs.begin(), runs.end(),
              [field](const PieceTimes& a, const PieceTimes& b) { return a.*field < b.*field; });
    const std::size_t middle = runs.size() / 2;
    return runs.size() % 2 == 1 ? runs[middle].*field : (runs[middle - 1].*field + runs[middle].*field) / 2;
}

// Each field is sorted on its own, so the four medians may come from different repetitions.
PieceTimes mediansOf(const std::vector<PieceTimes>& runs) {
    return {medianOf(runs, &PieceTimes::first), medianOf(runs, &PieceTimes::last), medianOf(runs, &PieceTimes::longest),
            medianOf(runs, &PieceTimes::whole)};
}

void followInThePanel(benchmark::State& state) {
    for (auto _ : state) {
        const auto appState = makeState(scratch);
        appState->setFollowSystemLogs(true);
        // The log's own growth belongs to AppState; reserved, so the panel's work is what is measured.
        std::string reserved;
        // Pieces differ a little in length, so the size of the first is only an estimate; doubling
        // it leaves room for the rest.
        reserved.reserve(pieces().size() * pieces().front().size() * 2);
        // The string set next is empty and matters only for its capacity; the space makes that
        // call a change of value.
        appState->setSystemLogsOutput(" ");
        // Moved, since a copy of an empty string need not keep the reserved capacity.
        appState->setSystemLogsOutput(std::move(reserved));
        // Declared after the state, so it is destroyed before the state it was given.
        pallinor::ContainerSystemLogsPanel panel(*appState, nullptr);
        panel.resize(1000, 700);
        panel.show();
        // The page is on screen before the follow starts.
        QApplication::processEvents();
        // timePieces() runs no event loop between pieces, and repaint() paints at once where
        // update() would only schedule it. The painting therefore falls inside the measured time
        // of its own piece.
        const PieceTimes panelTimes =
            timePieces([&](const std::string& piece) { appState->appendSystemLogsOutput(piece); },
                       [&] { panel.textView()->viewport()->repaint(); });
        panelRuns.push_back(panelTimes);
        // Ten coloured runs are expected per line, 500,000 in all. Without this check a panel that
        // left lines uncoloured would pass as a fast one. A change in how lines are coloured needs
        // a new factor here.
        if (panel.textView()->extraRuns().size() != static_cast<std::size_t>(lineCount) * 10) {
            state.SkipWithError("not every line was coloured");
        }
        report(state, panelTimes);
    }
}
// One iteration is a whole follow of all pieces; the time comes from report(), not from the
// library's own clock.
BENCHMARK(followInThePanel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void appendToAPlainTextEdit(benchmark::State& state) {
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        // The same size as the panel in followInThePanel(), so both are painted at comparable
        // extent.
        edit.resize(1000, 700);
        edit.show();
        QApplication::processEvents();
        const PieceTimes bareTimes = timePieces(
            [&](const std::string& piece) {
                edit.appendPlainText(QString::fromStdString(piece));
                // Scrolled to the end, so each repaint has the newly added lines to draw, as when
                // following a log.
                edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
            },
            [&] { edit.viewport()->repaint(); });
        bareRuns.push_back(bareTimes);
        report(state, bareTimes);
    }
}
BENCHMARK(appendToAPlainTextEdit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is constructed, so this must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process number keeps the folders of simultaneous runs apart.
    scratch = std::filesystem::temp_directory_path() / ("pallinor-system-logs-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    QApplication application(argc, argv);
    // The reporter's argument is ignored: the verdicts need the first, last and longest pieces,
    // which only the collected runs hold.
    const int result = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto&) {
        const PieceTimes panelTimes = mediansOf(panelRuns);
        const PieceTimes bareTimes = mediansOf(bareRuns);
        const auto verdict = [](bool met) {
            return met ? "met" : "missed";
        };
        std::printf("medians of %zu repetitions\n", panelRuns.size());
        std::printf("longest piece: %.2f ms (goal: under 16 ms): %s\n", panelTimes.longest,
                    verdict(panelTimes.longest < 16));
        // The verdict compares against a product, so it does not depend on the rounded ratio
        // printed: 5.8 ms after a first piece of 4 ms is within 6 ms.
        std::printf("last piece / first piece: %.2f ms / %.2f ms = %.2f (goal: at most 1.5): %s\n", panelTimes.last,
                    panelTimes.first, panelTimes.last / panelTimes.first,
                    verdict(panelTimes.last <= 1.5 * panelTimes.first));
        std::printf("whole follow / bare QPlainTextEdit: %.1f ms / %.1f ms = %.2f (goal: at most 3): %s\n",
                    panelTimes.whole, bareTimes.whole, panelTimes.whole / bareTimes.whole,
                    verdict(panelTimes.whole <= 3 * bareTimes.whole));
    });
    std::filesystem::remove_all(scratch);
    return result;
}
