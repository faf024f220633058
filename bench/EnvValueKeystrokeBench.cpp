// One keystroke in the Value field of the Env Manager page, from the key event to the saved sets, with 50 saved
// sets of 50 variables each: the field's edit, the row's change, the save of every set (each sealed anew) and the
// page's redraw of what changed. The baseline is the same save alone (AppState::updateCurrentEnvironment over the
// page's rows), so the ratio shows what the page adds. Goal: within 1.5 times the save alone.
#include "AlternatingKeystrokes.h"
#include "BaselineReporter.h"
#include "OfflineFormState.h"

#include "app/state/AppState.h"
#include "app/ui/environments/EnvEditorView.h"
#include "app/ui/environments/EnvVarListModel.h"
#include "app/ui/environments/EnvView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pallinor;

constexpr int setCount = 50;
constexpr int variableCount = 50;

struct Page {
    Page() {
        state = bench::offlineFormState(folder.path().toStdString());
        for (int set = 0; set < setCount; ++set) {
            const std::string name = "set-" + std::to_string(set);
            state->createNewEnvironment(name);
            std::vector<std::unique_ptr<EnvVarItem>> rows;
            std::vector<const EnvVarItem*> pointers;
            for (int variable = 0; variable < variableCount; ++variable) {
                rows.push_back(std::make_unique<EnvVarItem>("VARIABLE_" + std::to_string(variable),
                                                            "value-" + std::to_string(variable), false));
                pointers.push_back(rows.back().get());
            }
            state->updateCurrentEnvironment(name, pointers);
        }
        view = std::make_unique<EnvView>(*state);
        view->resize(1100, 700);
        view->show();
        QCoreApplication::processEvents();
        EnvEditorView& editor = *view->editor();
        editor.setSelectedItemID(view->rows().rows().front()->id());
        value = editor.valueField();
        value->setFocus();
        value->end(false);
    }

    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<EnvView> view;
    QLineEdit* value = nullptr;
};

Page& page() {
    static Page shared;
    return shared;
}

void valueKeystroke(benchmark::State& state) {
    Page& p = page();
    pallinor::bench::typeAndDeleteEachIteration(state, p.value);
}
BENCHMARK(valueKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void saveAlone(benchmark::State& state) {
    Page& p = page();
    const std::string name = p.state->currentEnvironment()->name;
    for (auto _ : state) {
        p.state->updateCurrentEnvironment(name, p.view->rows().rowPointers());
    }
}
BENCHMARK(saveAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto keystroke = times.time("valueKeystroke");
            const auto save = times.time("saveAlone");
            if (keystroke && save) {
                std::printf("value keystroke with %d sets of %d variables: %.1f us; the save alone: %.1f us; "
                            "keystroke / save alone: %.2f (goal: at most 1.5)\n",
                            setCount, variableCount, *keystroke, *save, *keystroke / *save);
            }
        });
    page().view.reset();
    page().state.reset();
    return result;
}
