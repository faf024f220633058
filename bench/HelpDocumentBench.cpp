// The help documents at sizes far beyond the shipped one. Parsing 1 MB against a bare split of the same text
// into lines (goal: within 3 times); one keystroke in the help window's search over a 200 KB document, the
// re-rendering and layout it causes included (goal: under 16 ms, one frame); and the match count of the search
// against QString::count ignoring case over the same text (goal: within 3 times).
#include "BaselineReporter.h"

#include "app/ui/shell/FoldedSearchText.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/MarkdownBlockParser.h"
#include "app/ui/shell/MarkdownDocumentView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

using namespace pallinor;

// Sections like the shipped help's: headings, paragraphs with inline markup, lists, code and quotes.
std::string document(std::size_t size) {
    std::string text = "# Pallinor Help\n\n";
    // Adds whole sections until the size is reached, so the text is at least that long and exceeds
    // it by less than one section. A size no larger than the title's length gives the title alone.
    for (int section = 0; text.size() < size; ++section) {
        const std::string n = std::to_string(section);
        // The number makes each heading, and the container name in the code block below, differ
        // from section to section.
        text += "## Section " + n + " on containers\n\n";
        text += "Select a **container** in the table to see its `logs`, its *statistics* and its details; the "
                "[Stats](#stats) page draws them for every running one. Volumes and networks follow.\n\n";
        text += "- Start or stop it with the row's button\n- Delete it after you confirm\n- Open a shell in it\n\n";
        text += "1. Pick an image\n2. Fill in the run form\n3. Press Run\n\n";
        text += "```\ndocker run --name web-" + n + " -p 8080:80 nginx\n```\n\n";
        text += "> A failed run from the run form is only logged.\n\n";
    }
    return text;
}

// One shared text for the parser and the line split, so that their ratio compares work on the same
// bytes.
const std::string& megabyte() {
    static const std::string text = document(1 << 20);
    return text;
}

void parseOneMegabyte(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownBlockParser::parse(megabyte()));
    }
}
BENCHMARK(parseOneMegabyte)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The least a line-based parser has to do: find each newline and copy the line into a string of
// its own.
void bareLineSplit(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> lines;
        const std::string& text = megabyte();
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            lines.emplace_back(text, start, end - start);
            start = end + 1;
        }
        // Takes what follows the last newline. The generated text ends in newlines, so here this
        // adds one empty line.
        lines.emplace_back(text, start);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(bareLineSplit)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Holds the searchable help view and what it was made from. The view is declared last, so it is
// destroyed before the navigation object and the folder.
struct HelpView {
    HelpView() {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the view is created.
        std::ofstream(folder.filePath("help.md").toStdString()) << plain;
        view = std::make_unique<MarkdownDocumentView>(MarkdownDocumentOptions{.resourceName = "help",
                                                                              .fallbackTitle = "Pallinor Help",
                                                                              .isSearchable = true,
                                                                              .bundles = {folder.path()}},
                                                      navigation);
        view->resize(760, 720);
        view->show();
        // Types the first six letters ahead of time, so the benchmark starts from a search that
        // already has matches. The events are then processed here so that this work isn't left for
        // the first timed keystroke.
        QTest::keyClicks(view->searchField(), "contai");
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    // At least 204,800 bytes. The two counting benchmarks search this same text, so they measure
    // the document that the view shows.
    std::string plain = document(200 * 1024);
    HelpSearchNavigation navigation;
    std::unique_ptr<MarkdownDocumentView> view;
};

// Made on the first call rather than at file scope, because a widget can be created only once main
// has its QApplication.
HelpView& helpView() {
    static HelpView shared;
    return shared;
}

// "contai" becomes "contain" and back, each keystroke followed by the events it posts (the re-rendered blocks'
// layout and painting).
void searchKeystroke(benchmark::State& state) {
    HelpView& help = helpView();
    QLineEdit* field = help.view->searchField();
    for (auto _ : state) {
        // Looks at the field's last letter to choose the key: "contai" gets an n, "contain" loses
        // it. Each iteration thus changes the query, and its length stays at six or seven letters
        // however many iterations run.
        QTest::keyClick(field, field->text().endsWith(u'n') ? Qt::Key_Backspace : Qt::Key_N);
        QCoreApplication::processEvents();
    }
    // In this document "contai" occurs only within "container" or "containers", so both queries
    // match the same places and it doesn't matter which one the loop ended on.
    state.counters["matches"] = static_cast<double>(help.view->matchCount());
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5);

void matchCount(benchmark::State& state) {
    // The document is prepared once, outside the loop. Folding the query stays inside, so it is
    // part of the measured time.
    const FoldedSearchText text(helpView().plain);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.matchCount(FoldedSearchText::foldedQuery("Container")));
    }
}
BENCHMARK(matchCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void qStringCount(benchmark::State& state) {
    // Converted ahead of the loop, so that the baseline times the counting and not the conversion
    // from UTF-8.
    const QString text = QString::fromStdString(helpView().plain);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.count(QStringLiteral("Container"), Qt::CaseInsensitive));
    }
}
BENCHMARK(qStringCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, which picks the platform plugin. The
    // offscreen one lets the view be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto parse = times.time("parseOneMegabyte");
            const auto split = times.time("bareLineSplit");
            const auto keystroke = times.time("searchKeystroke");
            const auto count = times.time("matchCount");
            const auto baseline = times.time("qStringCount");
            // A time can be absent, so each result is printed only when the times it needs are
            // there. The goals are only printed: missing one doesn't change the exit code.
            if (parse && split) {
                std::printf("parse 1 MB / bare line split: %.2f (goal: at most 3)\n", *parse / *split);
            }
            if (keystroke) {
                std::printf("search keystroke on 200 KB: %.2f ms (goal: under 16 ms)\n", *keystroke);
            }
            if (count && baseline) {
                std::printf("match count / QString::count ignoring case: %.2f (goal: at most 3)\n", *count / *baseline);
            }
        });
    // The shared HelpView is static and outlives main's QApplication, so its widget is destroyed
    // here, while the application still exists.
    helpView().view.reset();
    return result;
}
