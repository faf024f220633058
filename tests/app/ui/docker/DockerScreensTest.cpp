/*
 * Drives a Docker resource page by real clicks and cleans the engine up afterwards. SetUp points
 * the environment and the defaults at the peer's engine before it builds the state, and
 * showInWindow then keeps the one current page that the row and delete helpers act on. Names from
 * networkName and volumeName are recorded as they are handed out. TearDown ends page and state
 * work first, then removes those names through the command line.
 */
#include "DockerScreensTest.h"

#include "app/base/UnicodeText.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StackTable.h"
#include "support/ui/FindById.h"

#include <QPushButton>
#include <QTest>

namespace pallinor::test {

void DockerScreensTest::SetUp() {
    DockerPeerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    exportDockerEnvironment(environment_);
    defaults->setBool("containerEnabled", false);
    defaults->setBool("firstRunPreviewEnabled", false);
    defaults->setString("dockerRuntimeLocation", dockerCLIPath());
    defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
    state_ = makeState();
    drain(*state_);
}

// Runs after a skipped or failed SetUp too, hence the check on state_. The page was built on
// *state_, so it goes first, and its tasks end while the state still exists.
void DockerScreensTest::TearDown() {
    page_.reset();
    EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    if (state_) {
        drain(*state_);
    }
    // The results are not checked: a name the test did not create, or already deleted, does not
    // fail the teardown.
    for (const std::string& name : networks_) {
        docker({"network", "rm", name});
    }
    for (const std::string& name : volumes_) {
        docker({"volume", "rm", "--force", name});
    }
    state_.reset();
    environment_.restore();
}

void DockerScreensTest::showInWindow(std::unique_ptr<ContainerResourcePage> page) {
    page_ = std::move(page);
    page_->resize(1000, 600);
    page_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    settle();
}

void DockerScreensTest::settle() const {
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    drain(*state_);
}

std::string DockerScreensTest::networkName(const std::string& role) {
    networks_.push_back("pallinor-dnet-" + randomNameSuffix() + "-" + role);
    return networks_.back();
}

std::string DockerScreensTest::volumeName(const std::string& role) {
    volumes_.push_back("pallinor-dvol-" + randomNameSuffix() + "-" + role);
    return volumes_.back();
}

CLICommandResult DockerScreensTest::docker(const std::vector<std::string>& arguments) const {
    return runner_.run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
}

void DockerScreensTest::pressRow(const std::string& identifier) const {
    auto* row = findWidgetById<QWidget>(QString::fromStdString(identifier), page_.get());
    ASSERT_NE(row, nullptr) << identifier;
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
}

void DockerScreensTest::deleteThroughPage(const std::string& identifier) const {
    pressRow(identifier);
    ASSERT_TRUE(page_->deleteButton()->isEnabled());
    page_->deleteButton()->click();
    auto* confirmation = qobject_cast<ConfirmationDialog*>(page_->deleteConfirmation());
    ASSERT_NE(confirmation, nullptr);
    confirmation->confirmButton()->click();
    // The confirmed deletion may still be running in tasks, so callers can inspect the engine only
    // after this.
    settle();
}

} // namespace pallinor::test
