// The build history panel against the real Docker Engine: a classic build's output grows in the panel as the
// state moves it in, and the panel's Cancel Build ends the build as cancelled.
#include "app/ui/images/BuildHistoryView.h"

#include "app/ui/kit/LogTextView.h"

#include "app/state/RealDockerStateTest.h"
#include "support/ui/Screenshot.h"

#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;

// Drives a real Docker build through the application state and watches it in the history panel.
// The state collects the output and moves it on when the test's scheduler advances, so the test
// has to keep the clock moving while the engine works in real time. A click on the panel's button
// then travels back through the state and ends the build.
class BuildHistoryDockerTest : public RealDockerStateTest {
protected:
    void SetUp() override {
        RealDockerStateTest::SetUp();
        // Returning from the base SetUp does not stop this one, so a skip or failure there has to
        // be checked before the state is made.
        if (IsSkipped() || HasFailure()) {
            return;
        }
        defaults->setBool("containerEnabled", false);
        state_ = makeState();
        state_->setSelectedMenu(SidebarItem::images);
        tag_ = "pallinor-history-" + randomNameSuffix() + ":1";
        removeImageAtEnd(tag_);
    }

    void TearDown() override {
        // The panel was built on a reference to the state, so it goes first, and both go before
        // the base cleans up.
        panel_.reset();
        state_.reset();
        RealDockerStateTest::TearDown();
    }

    DockerBuildOptions options(const std::string& dockerfileText) const {
        const std::filesystem::path context = folder.path() / "context";
        std::filesystem::create_directories(context);
        writeFile(context / "Dockerfile", dockerfileText);
        DockerBuildOptions built;
        built.contextDirectoryPath = context.string();
        built.dockerfilePath = (context / "Dockerfile").string();
        built.tags = {tag_};
        return built;
    }

    // Moves the clock on, so the state's flush moves output in, until `condition` holds.
    bool flushUntil(const std::function<bool()>& condition) {
        // Each poll moves the scheduler two seconds on, whatever real time has passed.
        return waitUntil([&] {
            scheduler->advance(std::chrono::seconds(2));
            return condition();
        });
    }

    std::unique_ptr<AppState> state_;
    std::unique_ptr<BuildHistoryView> panel_;
    std::string tag_;
};

TEST_F(BuildHistoryDockerTest, TheOutputGrowsInThePanelAndCancelEndsTheBuildAsCancelled) {
    panel_ = std::make_unique<BuildHistoryView>(*state_, nullptr);
    panel_->resize(700, 500);
    panel_->show();
    // The ticks come a second apart, so output arrives in pieces, and the long sleep keeps the
    // build running until Cancel is clicked.
    auto building = state_->buildDockerImage(options(
        "FROM busybox:local\nRUN echo first-step\nRUN for i in 1 2 3; do echo tick $i; sleep 1; done; sleep 60\n"));
    // A history's ID is "docker::" followed by the image tag, the same key used in the final
    // lookup.
    state_->setSelectedBuildHistoryID("docker::" + tag_);
    ASSERT_TRUE(flushUntil([&] { return panel_->shownOutput().find("first-step") != std::string::npos; }));
    const std::size_t early = panel_->shownOutput().size();
    ASSERT_TRUE(flushUntil([&] { return panel_->shownOutput().find("tick 3") != std::string::npos; }));
    EXPECT_GT(panel_->shownOutput().size(), early);
    EXPECT_EQ(panel_->shownOutput(), state_->selectedBuildHistory()->output);
    saveScreenshot(*panel_, "build-history-running");

    QPushButton* cancel = panel_->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), "Cancel Build");
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Checked before the event loop runs again: the button has to change within the click itself.
    EXPECT_EQ(cancel->text(), "Cancelling...");
    EXPECT_FALSE(cancel->isEnabled());
    // Runs the event loop until the build's task ends; the cancelled mark and the closing line are
    // read only after that.
    QCoro::waitFor(building);

    EXPECT_TRUE(state_->buildHistories().at("docker::" + tag_).wasCancelled);
    EXPECT_THAT(panel_->shownOutput(), HasSubstr("=== Build cancelled at "));
    EXPECT_FALSE(cancel->isVisible()) << "the button goes when the build ends";
}

} // namespace
} // namespace pallinor::test
