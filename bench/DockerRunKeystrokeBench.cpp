// One keystroke in the Docker run form with all 97 options switched on and filled: the field's edit, every check
// and one sync() of the whole form, on the offscreen platform. The baseline is the checks alone over the same
// options, so the ratio shows what the widgets add. Beside it, the form's work for a keystroke without the
// field's own edit (the row takes the text the field shows, then every check and one sync() run), and a keystroke
// in a bare line edit, the field's own share. Goal: a keystroke's work (every check and one sync()) under 2 ms
// and within 3 times the checks alone; the whole key event is printed beside it.
// The machine may be shared: run them interleaved, several times, and read the medians:
//   build/bench/docker_run_keystroke_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "AlternatingKeystrokes.h"
#include "BaselineReporter.h"
#include "OfflineFormState.h"

#include "app/docker/DockerRunCheck.h"
#include "app/docker/DockerRunOptionTable.h"
#include "app/state/AppState.h"
#include "app/ui/dockerrun/DockerRunView.h"
#include "app/ui/runforms/OptionRows.h"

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
        state->setDockerImages(
            {ImageRow{.id = "img", .name = "busybox:local", .creatorCommand = ObjectCreatorCommand::docker}});
        state->selectImageIDs({"img"});
        state->setDockerNetworks({NetworkRow{.id = "n", .name = "bridge"}});
        state->setDockerVolumes({VolumeRow{.id = "v", .name = "cache"}});
        view = std::make_unique<DockerRunView>(*state);
        view->resize(760, 900);
        view->show();
        for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
            if (!view->row(option.flag)->toggle()->isChecked()) {
                view->row(option.flag)->toggle()->click();
            }
            if (option.kind == DockerRunOptionKind::single && option.editor == DockerRunOptionEditor::text) {
                QTest::keyClicks(static_cast<SingleValueOptionRow*>(view->row(option.flag))->field(), "1");
            }
        }
        QCoreApplication::processEvents();
        name = static_cast<SingleValueOptionRow*>(view->row("--name"))->field();
        name->setFocus();
    }

    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<DockerRunView> view;
    QLineEdit* name = nullptr;
};

Form& form() {
    static Form shared;
    return shared;
}

void checksAlone(benchmark::State& state) {
    Form& f = form();
    for (auto _ : state) {
        benchmark::DoNotOptimize(checkDockerRun(f.view->options()));
    }
}
BENCHMARK(checksAlone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    pallinor::bench::registerKeystrokeBenchmarks([] { return form().name; });
    const int result =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            pallinor::bench::printKeystrokeFigures(times, "checksAlone", "check");
        });
    form().view.reset();
    form().state.reset();
    return result;
}
