/*
 * Runs a command and turns its failures into CommandExecutionError in two steps: the time-out
 * during the run, the exit status afterwards. A caller that wants to show a failed command's
 * result leaves out the second step.
 */
#include "app/process/CommandLineExecution.h"

namespace pallinor {

// For display only: {"a b"} and {"a", "b"} give the same text, so it cannot be split back into
// arguments.
std::string commandLineText(const std::string& executablePath, const std::vector<std::string>& arguments) {
    std::string text = executablePath;
    for (const std::string& argument : arguments) {
        text += ' ';
        text += argument;
    }
    return text;
}

CLICommandResult executeCommandLine(CLIProcessRunning& runner, const std::string& executablePath,
                                    const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& standardInput,
                                    std::optional<double> timeoutSeconds) {
    try {
        return runner.run(executablePath, arguments, std::nullopt, standardInput, timeoutSeconds);
    } catch (const CLIProcessTimeoutError& timeout) {
        throw CommandExecutionError(timeout.command(), CommandExecutionError::timeoutExitCode,
                                    CommandExecutionError::timeoutMessage(timeout.timeoutSeconds()));
    }
}

std::string requireSuccess(const CLICommandResult& result, const std::string& displayCommand) {
    // Standard error is passed on only with a failure; after status 0 it is dropped.
    if (result.exitCode != 0) {
        throw CommandExecutionError(displayCommand, result.exitCode, result.stderr);
    }
    return result.stdout;
}

} // namespace pallinor
