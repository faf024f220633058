// The AWS Profiles page over 100 profiles on the offscreen platform: one refreshAWSProfiles, which rereads both
// files and brings the page's list and detail up to date before it returns, and the same followed by a repaint of
// the whole 1000 by 760 page. The baseline is AWSProfileStore::loadProfiles alone over the same files, so the
// first ratio shows what the page adds to the read (goal: at most 1.5); the second adds the pixels, which cost
// the same for any page of that size.
#include "BaselineReporter.h"
#include "OfflineFormState.h"

#include "app/aws/AWSProfileStore.h"
#include "app/state/AppState.h"
#include "app/ui/aws/AWSProfilesView.h"

#include <QApplication>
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
        std::ofstream config(home / ".aws" / "config");
        std::ofstream credentials(home / ".aws" / "credentials");
        for (int index = 0; index < profileCount; ++index) {
            const std::string name = "team-" + std::to_string(index);
            if (index % 2 == 0) {
                config << "[profile " << name << "]\nregion = eu-west-" << index % 3 + 1
                       << "\nrole_arn = arn:aws:iam::123456789012:role/R\nsource_profile = team-1\n\n";
            } else {
                credentials << "[" << name << "]\naws_access_key_id = AKIA" << index
                            << "\naws_secret_access_key = secret\n\n";
            }
        }
        config.close();
        credentials.close();
        state = bench::offlineFormState(folder.path().toStdString());
        state->setAWSCredentialProxyEnabled(true);
        view = std::make_unique<AWSProfilesView>(*state);
        view->resize(1000, 760);
        view->show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    std::filesystem::path home;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AWSProfilesView> view;
};

Page& page() {
    static Page shared;
    return shared;
}

void refreshPage(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        p.state->awsOperations().refreshAWSProfiles();
    }
}
BENCHMARK(refreshPage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void refreshAndRepaintPage(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
        p.state->awsOperations().refreshAWSProfiles();
        p.view->repaint();
    }
}
BENCHMARK(refreshAndRepaintPage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void loadProfilesAlone(benchmark::State& state) {
    Page& p = page();
    for (auto _ : state) {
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
            const auto repaint = times.time("refreshAndRepaintPage");
            const auto load = times.time("loadProfilesAlone");
            if (refresh && repaint && load) {
                std::printf("%d profiles: page refresh %.1f us, / loadProfiles alone %.2f (goal: at most 1.5); with "
                            "a repaint %.1f us, / loadProfiles alone %.2f\n",
                            profileCount, *refresh, *refresh / *load, *repaint, *repaint / *load);
            }
        });
    page().view.reset();
    page().state.reset();
    return result;
}
