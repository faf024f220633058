// The command panel and the terminal hand-off against the fake `container` (exec, inspections, machine runs)
// and the real terminal launchers, with a recording x-terminal-emulator script on a temporary PATH.
#include "FakeContainerStateTest.h"

#include "app/container/ContainerCLI.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <fstream>

namespace pallinor::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Gives the state one running container, "web", and notes the status text at every change of
// isLoadingCommand, so a test can see what the panel showed during a run as well as after it.
class AppStateCommandsTest : public FakeContainerStateTest {
protected:
    void SetUp() override {
        FakeContainerStateTest::SetUp();
        state->setContainers({ContainerRow{.id = "web", .state = "running"}});
        // The connection ends with this AppState object; a state made later would not report to
        // statusTexts.
        QObject::connect(state.get(), &AppState::changed, [this](AppStateField field) {
            if (field == AppStateField::isLoadingCommand) {
                statusTexts.push_back(state->commandStatusText());
            }
        });
        // useTerminalFolder replaces PATH as a whole, so the old value is kept here for TearDown
        // to restore.
        savedPath_ = std::getenv("PATH");
    }

    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        FakeContainerStateTest::TearDown();
    }

    // PATH holds only a folder with a script of this name standing in for the desktop's terminal, which records
    // its arguments, one a line, in a file that appears whole; with no name, no terminal at all.
    void useTerminalFolder(const std::string& emulator) {
        const std::filesystem::path bin = tempPath() / "terminal-bin";
        std::filesystem::create_directories(bin);
        if (!emulator.empty()) {
            const std::filesystem::path script = bin / emulator;
            const std::string record = (tempPath() / "terminal.txt").string();
            // The script runs with a PATH that holds no ordinary tools, so it relies on the
            // shell's own printf and calls mv by its full path. Writing to ".part" and then
            // renaming means a reader finds either no record or a complete one. The stream is a
            // temporary and closes here, before the script is ever executed.
            std::ofstream(script) << "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done > '" << record
                                  << ".part' && /bin/mv '" << record << ".part' '" << record << "'\n";
            // A newly written file is not executable, and a launcher searching PATH could not run
            // it without this.
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);
    }

    // Gives an empty string while the script has not finished, which is what the callers poll on.
    std::string terminalRecord() const {
        const std::filesystem::path record = tempPath() / "terminal.txt";
        return std::filesystem::exists(record) ? readFile(record) : std::string();
    }

    std::vector<std::string> statusTexts;

private:
    std::string savedPath_;
};

TEST_F(AppStateCommandsTest, APanelRunShowsRunningThenTheResult) {
    state->setShowLogsPanel(true);
    QCoro::waitFor(state->runContainerCommand("web", "  echo hi\n", false, false));
    // The second text is read at the moment the loading flag drops, and it already shows the exit
    // code. The result therefore has to be stored before the flag is cleared.
    EXPECT_EQ(statusTexts, (std::vector<std::string>{"Running command...", "Exit code: 0"}));
    EXPECT_EQ(state->commandOutput(), "hi");
    EXPECT_EQ(state->commandExitCode(), 0);
    // The blanks and the newline around the typed command are gone, both from the stored text and
    // from the invocation line.
    EXPECT_EQ(state->commandText(), "echo hi");
    EXPECT_EQ(state->commandInvocation(), "container exec web echo hi");
    EXPECT_EQ(state->commandContainerID(), "web");
    EXPECT_TRUE(state->showCommandPanel());
    EXPECT_FALSE(state->showLogsPanel());
    EXPECT_FALSE(state->isLoadingCommand());
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateCommandsTest, ANonZeroStatusIsShownNotAlerted) {
    QCoro::waitFor(state->runContainerCommand("web", "sh -c 'echo oops >&2; exit 3'", false, true));
    // Error output appears under its own heading, and a non-zero status is added after a blank
    // line. With no standard output, the text begins directly with the heading.
    EXPECT_EQ(state->commandOutput(), "stderr:\noops\n\nExit code: 3");
    EXPECT_EQ(state->commandInvocation(), "container exec --interactive web sh -c 'echo oops >&2; exit 3'");
    EXPECT_TRUE(state->commandUsesInteractive());
    EXPECT_EQ(state->commandStatusText(), "Exit code: 3");
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateCommandsTest, BlankCommandsAndUnknownContainersDoNothing) {
    // SetUp already caused changes by setting the container row; they are dropped so that the
    // final check covers the calls below alone.
    changes.clear();
    QCoro::waitFor(state->runContainerCommand("web", " \n ", false, false));
    QCoro::waitFor(state->runContainerCommand("web", " \t", true, true));
    // "gone" has no row in the container list, so neither a run nor an inspection of it may reach
    // the command line.
    QCoro::waitFor(state->runContainerCommand("gone", "ls", false, false));
    QCoro::waitFor(state->inspectContainer("gone"));
    QCoro::waitFor(state->runMachineCommand("dev", "  ", false, false));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(AppStateCommandsTest, AnInspectionShowsTheInspectLineAndItsOutput) {
    QCoro::waitFor(state->inspectContainer("web"));
    EXPECT_EQ(state->commandInvocation(), "container inspect web");
    EXPECT_THAT(state->commandOutput(), HasSubstr("\"web\""));
    // An inspection is not a typed command: the invocation line is filled in, but the command text
    // stays empty.
    EXPECT_TRUE(state->commandText().empty());
    EXPECT_EQ(state->commandExitCode(), 0);
}

TEST_F(AppStateCommandsTest, AMachineInspectionUsesTheCommandLineInApiMode) {
    // The qualified call sets the field alone, without the work of a real mode switch. The
    // inspection must still go through the command line.
    state->AppStateFields::setContainerBackendMode(ContainerBackendMode::api);
    QCoro::waitFor(state->inspectMachine("dev"));
    EXPECT_THAT(recordedCalls(), Contains(std::vector<std::string>{"machine", "inspect", "dev"}));
    EXPECT_EQ(state->commandInvocation(), "container machine inspect dev");
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateCommandsTest, AMachinePanelRunSendsItsWordsAfterTheSeparator) {
    QCoro::waitFor(state->runMachineCommand("dev", "uname -a", false, true));
    // The separator keeps "-a" as a word for uname; ahead of it, the word would be read as an
    // option of "machine run".
    EXPECT_THAT(recordedCalls(), Contains(std::vector<std::string>{"machine", "run", "--name", "dev", "--interactive",
                                                                   "--", "uname", "-a"}));
    // Machine runs show the full path of the binary, whereas container runs show the plain word
    // "container".
    EXPECT_EQ(state->commandInvocation(), fakeContainerPath() + " machine run --name dev --interactive -- uname -a");
    EXPECT_FALSE(state->activeError());
}

TEST_F(AppStateCommandsTest, ACommandThatCannotRunAlertsAndLeavesNoOutput) {
    // With no binary at this path the command cannot start at all. That raises an alert, unlike a
    // command that ran and returned a non-zero status, which is only shown in the panel.
    ContainerCLI::setContainerRuntimePath((tempPath() / "missing" / "container").string());
    QCoro::waitFor(state->runContainerCommand("web", "ls", false, false));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Run Command Failed");
    EXPECT_EQ(state->commandStatusText(), "No command output yet");
    EXPECT_FALSE(state->commandExitCode());
    // The attempted line stays visible even though there is no output or exit code to go with it.
    EXPECT_EQ(state->commandInvocation(), "container exec web ls");
}

// One terminal run and the line expected in the terminal. For a machine the line starts with a
// space, because the path of the fake binary is known only at run time and is put in front by the
// test.
struct TerminalRow {
    std::string name;
    bool machine;
    bool interactive;
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const TerminalRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateTerminalRunTest : public AppStateCommandsTest, public ::testing::WithParamInterface<TerminalRow> {};

TEST_P(AppStateTerminalRunTest, ATerminalRunOpensTheLineInTheTerminalAndNoPanel) {
    useTerminalFolder("x-terminal-emulator");
    state->setSelectedTerminalBundleID(std::string(terminalBundleID));
    std::string line = GetParam().line;
    if (GetParam().machine) {
        line = fakeContainerPath() + line;
        QCoro::waitFor(state->runMachineCommand("dev", "sh", true, GetParam().interactive));
    } else {
        QCoro::waitFor(state->runContainerCommand("web", "sh", true, GetParam().interactive));
    }
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    // The terminal is a separate process that may write its record after the run's coroutine has
    // ended, hence the polling.
    EXPECT_TRUE(waitUntil([this] { return !terminalRecord().empty(); }));
    // The whole command is a single argument to "bash -c". The trailing "exec bash" leaves a shell
    // open once the command has ended.
    EXPECT_EQ(terminalRecord(), "-e\nbash\n-c\n" + line + "; exec bash\n");
    EXPECT_FALSE(state->showCommandPanel());
    EXPECT_TRUE(recordedCalls().empty());
}

// Both rows pass false for interactive, yet both expected lines contain --interactive: a run in a
// terminal gets it regardless.
const TerminalRow terminalRows[] = {
    {"container_run_is_always_interactive", false, false, "container exec --tty --interactive web sh"},
    {"machine_run_is_interactive_with_tty", true, false, " machine run --name dev --tty --interactive -- sh"},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateTerminalRunTest, ::testing::ValuesIn(terminalRows), CaseName());

// A machine whose only terminal is xterm: the default choice (iTerm2) and the two others all open there.
TEST_F(AppStateCommandsTest, EveryTerminalChoiceOpensInTheOnlyEmulatorInstalled) {
    useTerminalFolder("xterm");
    ASSERT_EQ(state->selectedTerminalBundleID(), iTerm2BundleID);
    for (const TerminalConfig& terminal : allTerminals()) {
        // Without this, the wait below would be satisfied at once by the previous round's record.
        std::filesystem::remove(tempPath() / "terminal.txt");
        state->setSelectedTerminalBundleID(terminal.bundleID);
        QCoro::waitFor(state->runContainerCommand("web", "sh", true, false));
        ASSERT_FALSE(state->activeError()) << terminal.name << ": " << state->activeError()->message;
        EXPECT_TRUE(waitUntil([this] { return !terminalRecord().empty(); })) << terminal.name;
        EXPECT_EQ(terminalRecord(), "-e\nbash\n-c\ncontainer exec --tty --interactive web sh; exec bash\n")
            << terminal.name;
    }
}

TEST_F(AppStateCommandsTest, AMissingTerminalIsNamedInItsAlert) {
    // An empty name leaves the folder without a script, so no terminal can be found on PATH.
    useTerminalFolder("");
    QCoro::waitFor(state->runContainerCommand("web", "sh", true, false));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Terminal Not Installed");
    EXPECT_EQ(state->activeError()->message, "The selected terminal (iTerm2) is not installed on this system.");

    // An identifier that matches no known terminal is reported under the name "Unknown", and the
    // new alert replaces the one before.
    state->setSelectedTerminalBundleID("com.example.unknown");
    QCoro::waitFor(state->runContainerCommand("web", "sh", true, false));
    EXPECT_EQ(state->activeError()->message, "The selected terminal (Unknown) is not installed on this system.");
    EXPECT_FALSE(state->showCommandPanel());
}

} // namespace
} // namespace pallinor::test
