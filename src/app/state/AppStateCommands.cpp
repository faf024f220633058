// The command panel and the terminal hand-off: a command run inside a container or a machine, an inspection,
// and a command that needs a terminal, opened in the chosen terminal application instead of the panel. Each
// panel run numbers a new request; a run that finishes after a newer one started writes no output (its alert
// still shows), so one command's output never sits under the next one's line.
// Every awaited value is bound to a local first: g++ 12 destroys a temporary of a co_await statement twice.
#include "app/state/AppState.h"

#include "app/base/UnicodeText.h"
#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIArguments.h"
#include "app/container/ContainerCLICommands.h"
#include "app/docker/DockerCLI.h"
#include "app/model/CommandOutputText.h"
#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"

#include <QPointer>

namespace pallinor {

namespace {

// A row without a creator command compares unequal and is therefore handled by the container
// command line.
bool isDockerContainer(const ContainerRow& row) {
    return row.creatorCommand == ObjectCreatorCommand::docker;
}

std::string execCommandLine(const ContainerRow& row, const std::string& command, bool tty, bool interactive) {
    return isDockerContainer(row) ? DockerCLI::makeExecCommandString(row.id, command, tty, interactive)
                                  : ContainerCLI::makeExecCommandString(row.id, command, tty, interactive);
}

} // namespace

std::string AppState::commandStatusText() const {
    // The namespace is needed: unqualified, the name would find this member and hide the free
    // function.
    return pallinor::commandStatusText(isLoadingCommand(), commandExitCode(), commandOutput());
}

QCoro::Task<ExecResult> AppState::execOffMain(std::function<ExecResult()> work, WorkerPool::Lane lane) {
    auto running = offMain(*dependencies_.workerPool, std::move(work), lane);
    ExecResult result = co_await running;
    co_return result;
}

// An unknown id or a blank command ends quietly, with no alert and the panel unchanged.
QCoro::Task<> AppState::runContainerCommand(std::string id, std::string command, bool tty, bool interactive) {
    const std::optional<ContainerRow> row = containerRow(id);
    const std::string trimmed = trimmingWhitespaceAndNewlines(command);
    if (!row || trimmed.empty()) {
        co_return;
    }
    if (tty) {
        // A terminal run is always interactive.
        QCoro::Task<> launch = launchInTerminal(execCommandLine(*row, trimmed, true, true), "Run Command Failed");
        co_await launch;
        co_return;
    }
    // Only a recipe at this point: runInCommandPanel calls it once the panel has been set up. The
    // inner function, which runs on a worker, captures plain values and not the AppState. The
    // terminal flag is a fixed false because terminal runs returned above.
    std::function<QCoro::Task<ExecResult>()> run = [this, docker = isDockerContainer(*row), id, trimmed, interactive] {
        return execOffMain(
            [docker, id, trimmed, interactive] {
                return docker ? DockerCLI::execContainer(id, trimmed, false, interactive)
                              : ContainerCLI::execContainer(id, trimmed, false, interactive);
            },
            WorkerPool::Lane::longCommand);
    };
    QCoro::Task<> panelRun =
        runInCommandPanel({id, trimmed, execCommandLine(*row, trimmed, false, interactive), interactive},
                          std::move(run), "Run Command Failed");
    co_await panelRun;
}

QCoro::Task<> AppState::inspectContainer(std::string id) {
    const std::optional<ContainerRow> row = containerRow(id);
    if (!row) {
        co_return;
    }
    const std::string line =
        isDockerContainer(*row) ? DockerCLI::makeInspectCommandString(id) : ContainerCLI::makeInspectCommandString(id);
    // The row is captured by value, so the inspection uses the row found here even if the list
    // changes meanwhile.
    std::function<QCoro::Task<ExecResult>()> run = [this, row = *row] {
        return inspectRuntimeContainer(row);
    };
    QCoro::Task<> panelRun = runInCommandPanel({id, {}, line, false}, std::move(run), "Inspect Container Failed");
    co_await panelRun;
}

QCoro::Task<> AppState::inspectMachine(std::string id) {
    // The command line in every mode: the machine inspection has no other way.
    std::function<QCoro::Task<ExecResult>()> run = [this, id] {
        return execOffMain([id] { return ContainerCLI::inspectMachine(id); });
    };
    QCoro::Task<> panelRun = runInCommandPanel({id, {}, ContainerCLI::makeMachineInspectCommandString(id), false},
                                               std::move(run), "Inspect Machine Failed");
    co_await panelRun;
}

QCoro::Task<> AppState::runMachineCommand(std::string id, std::string command, bool tty, bool interactive) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(command);
    if (trimmed.empty()) {
        co_return;
    }
    // A terminal implies interactive input: tty true with interactive false still gives an
    // interactive command line.
    const std::string line = ContainerCLI::makeMachineRunCommandString(id, trimmed, tty, tty || interactive);
    if (tty) {
        QCoro::Task<> launch = launchInTerminal(line, "Run Machine Command Failed");
        co_await launch;
        co_return;
    }
    std::function<QCoro::Task<ExecResult>()> run = [this, id, trimmed, interactive] {
        return execOffMain(
            [id, trimmed, interactive] {
                // Built separately from the displayed line, as a list of words. For id "dev" and
                // command "ls -l" with interactive set, this gives machine run --name dev
                // --interactive -- ls -l. The "--" keeps the command's own dashes from being read
                // as options of run.
                std::vector<std::string> arguments{"machine", "run", "--name", id};
                if (interactive) {
                    arguments.emplace_back("--interactive");
                }
                arguments.emplace_back("--");
                for (std::string& word : ContainerCLI::splitShellCommand(trimmed)) {
                    arguments.push_back(std::move(word));
                }
                CLICommandResult result = ContainerCLI::execute(arguments);
                return ExecResult{std::move(result.stdout), std::move(result.stderr), result.exitCode};
            },
            WorkerPool::Lane::longCommand);
    };
    QCoro::Task<> panelRun =
        runInCommandPanel({id, trimmed, line, interactive}, std::move(run), "Run Machine Command Failed");
    co_await panelRun;
}

// Shared by all panel runs. It resets the panel, starts the work, and reports a failure as an
// alert under the given title. The run function is held by value, so its captures last as long as
// the wait.
QCoro::Task<> AppState::runInCommandPanel(PanelCommand command, std::function<QCoro::Task<ExecResult>()> run,
                                          std::string failureTitle) {
    setShowLogsPanel(false);
    setShowCommandPanel(true);
    setCommandContainerID(command.id);
    setCommandText(command.text);
    setCommandInvocation(command.invocation);
    setCommandUsesTTY(false);
    setCommandUsesInteractive(command.interactive);
    setCommandExitCode(std::nullopt);
    // With the fixture set, nothing is started: the panel shows the command, while output, loading
    // flag and counters keep their values.
    if (uiTestFixture_) {
        co_return;
    }
    QPointer<AppState> self(this);
    // Two counters with different jobs: the request number tells whether this run is still the
    // latest, and the running count tells whether any run is unfinished.
    const std::uint64_t request = ++commandRequest_;
    ++commandRunsRunning_;
    setCommandOutput({});
    setIsLoadingCommand(true);
    std::optional<ExecResult> result;
    std::exception_ptr failure;
    QCoro::Task<ExecResult> running = run();
    try {
        result = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Counted down before the check for a newer run, so that overtaken runs are counted off as
    // well.
    --commandRunsRunning_;
    if (failure) {
        setActiveError(ErrorPresentation(failureTitle, describeFailure(failure)));
    }
    // If run 1 ends while run 2 is still going, the count is 1 and the loading flag stays on for
    // run 2. The flag is cleared here only when nothing is left running.
    if (request != commandRequest_) {
        if (commandRunsRunning_ == 0) {
            setIsLoadingCommand(false);
        }
        co_return;
    }
    // After a failure there is no result: the output stays empty and the exit code unset, and only
    // the alert tells what happened.
    if (result) {
        setCommandOutput(formatCommandOutput(result->stdout, result->stderr, result->exitCode));
        setCommandExitCode(result->exitCode);
    }
    setIsLoadingCommand(false);
}

// Turns an exception from the launch into an alert with the caller's title, so callers need no
// handling of their own.
QCoro::Task<> AppState::launchInTerminal(std::string commandLine, std::string failureTitle) {
    QPointer<AppState> self(this);
    std::exception_ptr failure;
    QCoro::Task<> launch = runInTerminal(commandLine);
    try {
        co_await launch;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        setActiveError(ErrorPresentation(failureTitle, describeFailure(failure)));
    }
}

QCoro::Task<> AppState::runInTerminal(std::string commandLine) {
    std::shared_ptr<TerminalLauncher> launcher = getLauncher(selectedTerminalBundleID());
    // A missing terminal shows its own alert and returns normally, so launchInTerminal does not
    // add a second one. The name falls back to "Unknown" when no configuration is found.
    if (!launcher->isInstalled()) {
        const std::optional<TerminalConfig> terminal = selectedTerminalConfig();
        setActiveError(ErrorPresentation("Terminal Not Installed", "The selected terminal (" +
                                                                       (terminal ? terminal->name : "Unknown") +
                                                                       ") is not installed on this system."));
        co_return;
    }
    // The launcher is shared with the work and the line is copied into it, so both stay valid on
    // the worker even if the AppState goes away.
    QCoro::Task<> launch = awaitOffMain([launcher, commandLine] { launcher->launch(commandLine); });
    co_await launch;
}

} // namespace pallinor
