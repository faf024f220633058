// The Containers page's wired controls pressed on a shown page over the fake `container`'s running container:
// Logs and View Logs fill the logs panel, Inspect and Run Command the command panel, and Run Command with TTY
// opens one terminal (a recording x-terminal-emulator script first on PATH); a row's Action button acts in the
// runtime of the row pressed, also when both runtimes list the same id.
#include "RecordingTerminal.h"

#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/containers/ContainerCommandRow.h"
#include "app/ui/containers/ContainerContextMenu.h"
#include "app/ui/containers/ContainerListView.h"
#include "app/ui/containers/ContainerTableColumn.h"
#include "app/ui/containers/ContainersView.h"

#include "app/docker/DockerCLI.h"
#include "app/state/FakeContainerStateTest.h"
#include "app/terminal/TerminalConfig.h"
#include "app/ui/kit/ScreenTasks.h"
#include "support/ui/FindById.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ContainersViewControlsTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        terminal_.emplace(tempPath());
        std::filesystem::create_directories(stateDirectory() / "logs");
        std::ofstream(stateDirectory() / "logs" / "web.out") << "web log\n";
    }

    void TearDown() override {
        terminal_.reset();
        FakeContainerStateTest::TearDown();
    }

    // Lets what a control started run to its end.
    void settle() const {
        ASSERT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }

    std::vector<std::string> terminalLines() const { return terminal_->lines(); }

private:
    std::optional<RecordingTerminal> terminal_;
};

TEST_F(ContainersViewControlsTest, TheWiredControlsFillThePanelsAndOpenOneTerminal) {
    state->setSelectedTerminalBundleID(std::string(terminalBundleID));
    QCoro::waitFor(state->refreshCurrentMenu(true));
    drain(*state);
    const std::vector<ContainerRow>& rows = state->containers();
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const ContainerRow& row) { return row.id == "web" && row.state == "running"; }));
    state->setSelectedContainerIDs({"web"});
    ContainersView page(*state);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ContainerCommandRow& command = *page.commandRow();

    const std::string printed = printedDuring([&] {
        auto* logs = findWidgetById<QPushButton>("containers.logs", &page);
        ASSERT_NE(logs, nullptr);
        QTest::mouseClick(logs, Qt::LeftButton);
        settle();
        EXPECT_EQ(state->logsOutput(), "web log\n");
        EXPECT_TRUE(state->showLogsPanel());

        state->closeLogs();
        const std::unique_ptr<QMenu> menu(makeContainerContextMenu(*state, state->containers(), {"web"}, &page));
        const QList<QAction*> actions = menu->actions();
        const auto viewLogs = std::find_if(actions.begin(), actions.end(),
                                           [](const QAction* action) { return action->text() == "View Logs"; });
        ASSERT_NE(viewLogs, actions.end());
        (*viewLogs)->trigger();
        settle();
        EXPECT_EQ(state->logsContainerID(), "web");
        EXPECT_EQ(state->logsOutput(), "web log\n");

        auto* inspect = findWidgetById<QPushButton>("containers.inspect", &page);
        ASSERT_NE(inspect, nullptr);
        QTest::mouseClick(inspect, Qt::LeftButton);
        settle();
        EXPECT_EQ(state->commandInvocation(), "container inspect web");
        EXPECT_THAT(state->commandOutput(), HasSubstr("\"web\""));
        EXPECT_TRUE(state->showCommandPanel());
        EXPECT_FALSE(state->showLogsPanel());

        command.commandField()->setText("echo hi");
        command.ttyCheckBox()->setChecked(false);
        QTest::mouseClick(command.runCommandButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(state->commandOutput(), "hi");
        EXPECT_EQ(state->commandExitCode(), 0);

        command.ttyCheckBox()->setChecked(true);
        QTest::mouseClick(command.runCommandButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(waitUntil([this] { return !terminalLines().empty(); }));
    });
    ASSERT_EQ(terminalLines().size(), 1U);
    EXPECT_THAT(terminalLines().front(), HasSubstr("container exec --tty --interactive web echo hi"));
    // The panel run's output stays: the terminal run does not use the panel.
    EXPECT_EQ(state->commandOutput(), "hi");
    EXPECT_THAT(printed, Not(HasSubstr("not available")));
    EXPECT_FALSE(state->activeError());
}

TEST_F(ContainersViewControlsTest, TheActionButtonActsInTheRuntimeOfTheRowPressed) {
    // A docker of the test's own that records its words, so the Docker row's press is seen without an engine.
    const std::filesystem::path docker = tempPath() / "docker";
    const std::filesystem::path dockerCalls = tempPath() / "docker-calls";
    std::ofstream(docker) << "#!/bin/sh\necho \"$@\" >> '" << dockerCalls.string() << "'\n";
    std::filesystem::permissions(docker, std::filesystem::perms::owner_all);
    DockerCLI::setDockerRuntimePath(docker.string());
    const auto dockerLines = [&dockerCalls] {
        std::vector<std::string> lines;
        std::ifstream file(dockerCalls);
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    };

    // One id in both runtimes: the container runtime's "web" runs, Docker's has exited.
    ContainerListView view(*state);
    view.resize(900, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ContainerRow runtimeRow = containerRow("web", "running");
    runtimeRow.creatorCommand = ObjectCreatorCommand::container;
    ContainerRow dockerRow = containerRow("web", "exited");
    dockerRow.creatorCommand = ObjectCreatorCommand::docker;
    view.setRows({runtimeRow, dockerRow});
    const auto pressAction = [&view](int row) {
        QTableView* table = view.table();
        const QModelIndex cell = table->model()->index(row, static_cast<int>(ContainerTableColumn::action));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    };

    pressAction(1);
    settle();
    EXPECT_EQ(dockerLines(), (std::vector<std::string>{"start web"}));
    EXPECT_TRUE(callsOf("stop").empty());

    pressAction(0);
    settle();
    EXPECT_EQ(callsOf("stop").size(), 1U);
    EXPECT_TRUE(callsOf("start").empty());
    EXPECT_EQ(dockerLines().size(), 1U);
}

} // namespace
} // namespace pallinor::test
