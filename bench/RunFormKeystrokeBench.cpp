// One keystroke in the run form with every option switched on and filled: the field's edit, every validator and
// one sync() of the whole form, on the offscreen platform. The baseline is the validators alone over the same
// options, so the ratio shows what the widgets add. Beside it, the form's work for a keystroke without the
// field's own edit (the row takes the text the field shows, then every validator and one sync() run), and a
// keystroke in a bare line edit, the field's own share. Goal: a keystroke's work (every validator and one
// sync()) under 2 ms and within 3 times the validators alone; the whole key event is printed beside it.
// The machine may be shared: run the three interleaved, several times, and read the medians:
//   build/bench/run_form_keystroke_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "AlternatingKeystrokes.h"
#include "BaselineReporter.h"
#include "OfflineFormState.h"

#include "app/state/AppState.h"
#include "app/ui/runforms/ContainerRunView.h"
#include "app/ui/runforms/OptionRows.h"
#include "app/ui/runforms/model/ContainerRunCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace pallinor;

struct Form {
    Form() {
        state = bench::offlineFormState(folder.path().toStdString());
        state->setImages({ImageRow{.id = "img", .name = "alpine", .creatorCommand = ObjectCreatorCommand::container}});
        state->selectImageIDs({"img"});
        state->setNetworks({NetworkRow{.id = "n", .name = "default"}});
        state->setVolumes({VolumeRow{.id = "v", .name = "cache"}});
        view = std::make_unique<ContainerRunView>(*state);
        view->resize(760, 900);
        view->show();
        for (const ContainerRunOptionField& field : containerRunOptionFields()) {
            if (!view->row(field.flag)->toggle()->isChecked()) {
                view->row(field.flag)->toggle()->click();
            }
            if (field.kind == ContainerRunOptionField::Kind::single) {
                QTest::keyClicks(static_cast<SingleValueOptionRow*>(view->row(field.flag))->field(), "1");
            }
        }
        QCoreApplication::processEvents();
        name = static_cast<SingleValueOptionRow*>(view->row("--name"))->field();
        name->setFocus();
    }

    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ContainerRunView> view;
    QLineEdit* name = nullptr;
};

Form& form() {
    static Form shared;
    return shared;
}

void validatorsAlone(benchmark::State& state) {
    Form& f = form();
    for (auto _ : state) {
        benchmark::DoNotOptimize(checkContainerRun(f.view->runOptions(), false));
    }
}
BENCHMARK(validatorsAlone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    pallinor::bench::registerKeystrokeBenchmarks([] { return form().name; });
    const int result =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            pallinor::bench::printKeystrokeFigures(times, "validatorsAlone", "validator");
        });
    form().view.reset();
    form().state.reset();
    return result;
}
