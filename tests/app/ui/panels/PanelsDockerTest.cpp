// The panels against the real Docker Engine: a followed container's coloured lines arrive in the logs panel, and
// two running containers reach the Stats page's cards until one of them stops.
#include "app/ui/panels/LogView.h"
#include "app/ui/panels/StatsChartCard.h"
#include "app/ui/panels/StatsView.h"

#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/state/BackgroundTasks.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/ScreenTasks.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"
#include "support/ui/Screenshot.h"

#include <QLineSeries>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

class PanelsDockerTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The docker command line of the state's follow talks to the private engine only.
        exportDockerEnvironment(environment_);
        defaults->setBool("containerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        state_ = makeState();
        drain(*state_);
    }

    void TearDown() override {
        if (state_) {
            state_->closeLogs();
            EXPECT_TRUE(BackgroundTasks::drain(state_->followTaskCounter()));
            drain(*state_);
        }
        for (const std::string& name : names_) {
            docker({"rm", "--force", name});
        }
        state_.reset();
        environment_.restore();
    }

    CLICommandResult docker(const std::vector<std::string>& arguments) {
        return runner_.run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }

    // A running container of this run printing `script`'s output; its full id.
    std::string runContainer(const std::string& role, const std::string& script) {
        const std::string name = "pallinor-panels-" + lowercased(UUID::random().text().substr(0, 8)) + "-" + role;
        names_.push_back(name);
        const CLICommandResult run =
            docker({"run", "--detach", "--name", name, "--network", "none", "busybox:local", "sh", "-c", script});
        EXPECT_EQ(run.exitCode, 0) << run.stderr;
        return trimmingWhitespaceAndNewlines(run.stdout);
    }

    void refresh() {
        startScreenTask(state_->refreshCurrentMenu(true));
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    }

    std::unique_ptr<AppState> state_;
    std::vector<std::string> names_;

private:
    RealCLIProcessRunner runner_;
    EnvironmentChanges environment_;
};

TEST_F(PanelsDockerTest, AFollowedContainersColouredLinesArrive) {
    const std::string fullID = runContainer(
        "logs", "i=0; while true; do printf '\\033[32mtick %s\\033[0m\\n' $i; i=$((i+1)); sleep 0.2; done");
    refresh();
    std::string rowID;
    for (const ContainerRow& row : state_->allContainers()) {
        if (!row.id.empty() && fullID.starts_with(row.id)) {
            rowID = row.id;
        }
    }
    ASSERT_FALSE(rowID.empty());

    state_->setFollowLogs(true);
    state_->showLogs(rowID);
    LogView panel(*state_);
    panel.resize(500, 400);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.textView()->shownLineCount() >= 4; }));
    EXPECT_EQ(panel.textView()->shownLineText(0), "tick 0");
    EXPECT_TRUE(panel.textView()->isAtBottom());
    saveScreenshot(panel, "logs-panel-following-docker");
}

// Samples carry the full id; the cards key their series by it, and a stopped container leaves at the next tick.
TEST_F(PanelsDockerTest, TwoRunningContainersReachTheCardsUntilOneStops) {
    const std::string first = runContainer("stats-a", "while true; do sleep 1; done");
    const std::string second = runContainer("stats-b", "while true; do sleep 1; done");
    state_->setSelectedMenu(SidebarItem::stats);
    StatsView page(*state_);
    page.resize(900, 800);
    page.show();
    StatsChartCard* cpu = page.cards()[1];
    // On a busy engine a container just started may give no sample in the first tick.
    for (int tick = 0; tick < 10 && !(cpu->lineSeries(first + "-cpu") && cpu->lineSeries(second + "-cpu")); ++tick) {
        refresh();
    }
    ASSERT_TRUE(cpu->lineSeries(first + "-cpu")) << "the card keys the sample's full id";
    ASSERT_TRUE(cpu->lineSeries(second + "-cpu"));
    saveScreenshot(page, "stats-page-two-docker-containers");
    const qsizetype samplesBefore = cpu->lineSeries(first + "-cpu")->count();

    docker({"stop", "--time", "0", names_[1]});
    // Other tests stop containers on the same engine, and one stopping while it is sampled fails a whole tick.
    const auto sampledAgain = [&] {
        return cpu->lineSeries(first + "-cpu") && cpu->lineSeries(first + "-cpu")->count() > samplesBefore;
    };
    refresh();
    for (int tick = 0; tick < 20 && !sampledAgain(); ++tick) {
        refresh();
    }
    ASSERT_TRUE(cpu->lineSeries(first + "-cpu"));
    EXPECT_FALSE(cpu->lineSeries(second + "-cpu"));
    EXPECT_GT(cpu->lineSeries(first + "-cpu")->count(), samplesBefore) << "the tick added a sample";
}

} // namespace
} // namespace pallinor::test
