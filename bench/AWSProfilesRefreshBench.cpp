// The AWS Profiles page over 100 profiles on the offscreen platform. Before each refresh, outside the timing, the
// config file is rewritten with the region of the first and selected profile switched, so every refresh reads a
// changed file and the page has a row and a summary line to bring up to date. Measured: one refreshAWSProfiles,
// which rereads both files and updates the page's list and detail before it returns; the same followed by the
// turn of the event loop in which Qt lays out and paints what the refresh changed, as in the running application
// (goal: at most 1.5 times the baseline); and, for reference, a forced repaint of the whole 1000 by 760 page,
// which no refresh causes (it paints every pixel, scroll bar and button whatever changed). The baseline is
// AWSProfileStore::loadProfiles alone over the same files, rewritten the same way.
// The machine may be shared: run them interleaved, so load that comes and goes falls on both sides alike:
//   build/bench/aws_profiles_refresh_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "BaselineReporter.h"
#include "OfflineFormState.h"

#include "app/aws/AWSProfileStore.h"
#include "app/state/AppState.h"
#include "app/ui/aws/AWSProfileRowDelegate.h"
#include "app/ui/aws/AWSProfilesView.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace pallinor;

constexpr int profileCount = 100;

struct Page {
    Page() {
        home = std::filesystem::path(folder.path().toStdString()) / "home";
        std::filesystem::create_directories(home / ".aws");
        std::ofstream credentials(home / ".aws" / "credentials");
        for (int index = 1; index < profileCount; index += 2) {
            credentials << "[team-" << index << "]\naws_access_key_id = AKIA" << index
                        << "\naws_secret_access_key = secret\n\n";
        }
        credentials.close();
        writeNextConfig();
        state = bench::offlineFormState(folder.path().toStdString());
        state->setAWSCredentialProxyEnabled(true);
        view = std::make_unique<AWSProfilesView>(*state);
        view->resize(1000, 760);
        view->show();
        QCoreApplication::processEvents();
    }

    // The config with team-0, the first profile in the list, in the other of its two regions.
    void writeNextConfig() {
        firstRegion = firstRegion == "eu-west-1" ? "eu-west-2" : "eu-west-1";
        std::ofstream config(home / ".aws" / "config");
        for (int index = 0; index < profileCount; index += 2) {
            config << "[profile team-" << index
                   << "]\nregion = " << (index == 0 ? firstRegion : "eu-west-" + std::to_string(index % 3 + 1))
                   << "\nrole_arn = arn:aws:iam::123456789012:role/R\nsource_profile = team-1\n\n";
        }
    }

    // Whether the page shows the region last written, so no measurement times a refresh that missed the change.
    bool showsLastConfig() const {
        const QListWidgetItem* first = view->profileList()->item(0);
        return first &&
               first->data(AWSProfileRowDelegate::captionRole).toString().endsWith(QString::fromStdString(firstRegion));
    }

    QTemporaryDir folder;
    std::filesystem::path home;
    std::string firstRegion;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AWSProfilesView> view;
};

Page& page() {
    static Page shared;
    return shared;
}

void changeConfigUntimed(benchmark::State& state, Page& p) {
    state.PauseTiming();
    p.writeNextConfig();
    state.ResumeTiming();
}

void checkPageShowsLastConfig(benchmark::State& state, const Page& p) {
    if (!p.showsLastConfig()) {
        state.SkipWithError("the page does not show the config last written");
    }
}

void refreshPage(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        changeConfigUntimed(state, p);
        p.state->awsOperations().refreshAWSProfiles();
    }
    checkPageShowsLastConfig(state, p);
}
BENCHMARK(refreshPage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void refreshAndRedrawPage(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        changeConfigUntimed(state, p);
        p.state->awsOperations().refreshAWSProfiles();
        QCoreApplication::processEvents();
    }
    checkPageShowsLastConfig(state, p);
}
BENCHMARK(refreshAndRedrawPage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void repaintWholePage(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        p.view->repaint();
    }
}
BENCHMARK(repaintWholePage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void loadProfilesAlone(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        changeConfigUntimed(state, p);
        benchmark::DoNotOptimize(AWSProfileStore::loadProfiles(p.home));
    }
}
BENCHMARK(loadProfilesAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result =
        pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
            const auto refresh = times.time("refreshPage");
            const auto redraw = times.time("refreshAndRedrawPage");
            const auto repaint = times.time("repaintWholePage");
            const auto load = times.time("loadProfilesAlone");
            if (refresh && redraw && repaint && load) {
                std::printf("%d profiles: page refresh %.1f us, / loadProfiles alone %.2f; refresh and redraw "
                            "%.1f us, / loadProfiles alone %.2f (goal: at most 1.5); a forced repaint of the whole "
                            "page %.1f us, / loadProfiles alone %.2f\n",
                            profileCount, *refresh, *refresh / *load, *redraw, *redraw / *load, *repaint,
                            *repaint / *load);
            }
        });
    page().view.reset();
    page().state.reset();
    return result;
}
