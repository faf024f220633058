// The Containers page against the real Docker Engine: rows arrive with a refresh, the Action button starts and
// stops a container, and Delete removes the selected containers once the dialog is confirmed.
#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/containers/ContainerListView.h"
#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/containers/ContainersView.h"
#include "app/ui/containers/DeleteConfirmationDialog.h"

#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"
#include "app/process/RealCLIProcessRunner.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// Clicks through the page against a live engine and reads the outcome from the table, the state
// and docker itself. SetUp points a fresh AppState at the engine; each test creates containers
// through the docker command line, loads them with refresh(), then finds cells by the shortened id
// the state lists. A click only starts work, so the screen tasks must be drained before a result
// is read. The page is a local of the test and is gone before TearDown resets the state it refers
// to.
class ContainersViewDockerTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        // A skip or fatal failure in the base SetUp only ends that function, so it has to be asked
        // for here before the engine's paths are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The docker command line of the state's actions talks to the private engine only.
        exportDockerEnvironment(environment_);
        // The settings are written before makeState(), so the state is built with them in place.
        defaults->setBool("containerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        defaults->setString("dockerRuntimeLocation", dockerCLIPath());
        defaults->setString("dockerSocketLocation", "unix://" + dockerSocket());
        state_ = makeState();
        drain(*state_);
    }

    // Also runs when SetUp returned early; the name list is then empty and the state null, and
    // both are harmless here. The result of rm is not looked at, so a container the test has
    // already deleted does not matter.
    void TearDown() override {
        for (const std::string& name : containers_) {
            docker({"rm", "--force", name});
        }
        // The state goes first, so it does not outlive the Docker variables exported for it.
        state_.reset();
        environment_.restore();
    }

    // Bypasses AppState, so preparing and checking containers does not depend on the code under
    // test.
    CLICommandResult docker(const std::vector<std::string>& arguments) {
        return runner_.run(dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }

    // A created, not started container of this run; its full id.
    std::string createContainer(const std::string& role) {
        const std::string name = "pallinor-cpage-" + lowercased(UUID::random().text().substr(0, 8)) + "-" + role;
        // Noted before the create call, so TearDown also tries to remove what a failed create may
        // have left.
        containers_.push_back(name);
        // sleep as a container's first process does not react to the stop signal; the timeout of 1
        // second keeps a stop from waiting out Docker's longer default.
        const CLICommandResult result = docker(
            {"create", "--name", name, "--network", "none", "--stop-timeout", "1", "busybox:local", "sleep", "600"});
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        // docker prints a newline after the id, which would spoil the id filter in
        // containerExists().
        return trimmingWhitespaceAndNewlines(result.stdout);
    }

    bool containerExists(const std::string& id) {
        const CLICommandResult result = docker({"ps", "--all", "--quiet", "--no-trunc", "--filter", "id=" + id});
        return !trimmingWhitespaceAndNewlines(result.stdout).empty();
    }

    // The id the table shows for a container (Docker lists shortened ids); empty when no row has it.
    std::string rowID(const std::string& fullID) const {
        for (const ContainerRow& container : state_->allContainers()) {
            // Every string starts with an empty one, so a row without an id would match any
            // container; a row "4f0c9a" matches the full id "4f0c9a12...".
            if (!container.id.empty() && fullID.starts_with(container.id)) {
                return container.id;
            }
        }
        return {};
    }

    void refresh() {
        startScreenTask(state_->refreshCurrentMenu(true));
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    }

    QString stateText(ContainersView& page, const std::string& fullID) {
        const FoundById cell = findById(QString::fromStdString("container.row." + rowID(fullID) + ".state"), &page);
        // A missing row gives an empty text, so the comparison fails readably instead of
        // dereferencing nothing.
        return cell.item ? cell.item->index.data().toString() : QString();
    }

    void pressAction(ContainersView& page, const std::string& fullID) {
        const FoundById cell = findById(QString::fromStdString("container.row." + rowID(fullID) + ".action"), &page);
        ASSERT_TRUE(cell.item) << fullID;
        QTableView* table = page.listView()->table();
        // Cells are not widgets: the click goes to the viewport, in whose coordinates visualRect()
        // answers.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell.item->index).center());
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    }

    std::unique_ptr<AppState> state_;
    RealCLIProcessRunner runner_;

private:
    std::vector<std::string> containers_;
    EnvironmentChanges environment_;
};

TEST_F(ContainersViewDockerTest, TheActionButtonStartsAndStopsACreatedContainer) {
    const std::string id = createContainer("action");
    ContainersView page(*state_);
    page.resize(1400, 600);
    page.show();
    refresh();
    ASSERT_EQ(page.currentContent(), page.listView());
    EXPECT_EQ(stateText(page, id), "created");

    pressAction(page, id);
    EXPECT_EQ(stateText(page, id), "running");
    saveScreenshot(page, "containers-page-running-docker-row");

    // The same cell now stops the container, because its row is running; a stopped one reads
    // "exited", not "created" again.
    pressAction(page, id);
    EXPECT_EQ(stateText(page, id), "exited");
    EXPECT_FALSE(state_->activeError()) << state_->activeError()->message;
}

TEST_F(ContainersViewDockerTest, DeleteRemovesBothSelectedContainersAndClosesOnlyAfterTheCallReturned) {
    const std::string first = createContainer("first");
    const std::string second = createContainer("second");
    ContainersView page(*state_);
    page.resize(1400, 600);
    page.show();
    refresh();
    // Checked here because clickState below uses the found cells without a test.
    ASSERT_TRUE(findById(QString::fromStdString("container.row." + rowID(first) + ".state"), &page));
    ASSERT_TRUE(findById(QString::fromStdString("container.row." + rowID(second) + ".state"), &page));

    // The user selects both rows, Ctrl held for the second.
    QTableView* table = page.listView()->table();
    const auto clickState = [&](const std::string& fullID, Qt::KeyboardModifiers modifiers) {
        const FoundById cell = findById(QString::fromStdString("container.row." + rowID(fullID) + ".state"), &page);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(cell.item->index).center());
    };
    clickState(first, {});
    clickState(second, Qt::ControlModifier);
    ASSERT_EQ(state_->selectedContainerIDs(), (IdentifierSet{rowID(first), rowID(second)}));

    QPushButton* deleteButton = page.actionRow()->deleteSelectedButton();
    ASSERT_TRUE(deleteButton->isVisible() && deleteButton->isEnabled());
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    // The cast gives null both for no sheet and for a sheet of another type.
    auto* dialog = qobject_cast<DeleteConfirmationDialog*>(page.deleteSheet()->sheet());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->messageLabel()->text(), "Are you sure you want to delete 2 containers?");

    // The deletion has returned when the batch flag drops; the dialog must still be open then.
    bool openWhenTheCallReturned = false;
    // The dialog is the context object, so the connection ends with it: had it been destroyed
    // early, the flag would stay false and the test would fail.
    QObject::connect(state_.get(), &AppState::changed, dialog, [&](AppStateField field) {
        if (field == AppStateField::isBatchActionRunning && !state_->isBatchActionRunning()) {
            openWhenTheCallReturned = page.deleteSheet()->sheet() != nullptr && state_->showDeleteConfirmation();
        }
    });
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The click has only started the deletion; the dialog closes during the drain that follows.
    EXPECT_TRUE(state_->showDeleteConfirmation());
    ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));

    EXPECT_TRUE(openWhenTheCallReturned);
    EXPECT_FALSE(state_->showDeleteConfirmation());
    EXPECT_EQ(page.deleteSheet()->sheet(), nullptr);
    EXPECT_FALSE(containerExists(first));
    EXPECT_FALSE(containerExists(second));
    EXPECT_FALSE(state_->activeError()) << state_->activeError()->message;
}

} // namespace
} // namespace pallinor::test
