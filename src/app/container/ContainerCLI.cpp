/*
 * Starts the configured executable or a shell line through one shared process runner. run is
 * execute plus a log line and a check of the exit status, while execute hands back the result
 * whatever the status. Whatever run and execute put into logs or error commands passes through
 * redactedArguments first; the process itself receives the untouched arguments. The executable's
 * path is shared by all threads and guarded by a mutex.
 */
#include "app/container/ContainerCLI.h"

#include "app/process/CommandLineExecution.h"
#include "app/log/Logger.h"
#include "app/process/RealCLIProcessRunner.h"

#include <mutex>
#include <utility>

namespace pallinor::ContainerCLI {

namespace {

struct RuntimePath {
    std::mutex mutex;
    std::string path = "container";
};

// A function-local static is made on first use, and the language guarantees that this happens once
// even when threads race.
RuntimePath& runtimePath() {
    static RuntimePath shared;
    return shared;
}

// Keeps the name and hides the value: "TOKEN=abc" becomes "TOKEN=<redacted>". The first "=" ends
// the name, so a value containing "=" is hidden whole.
std::string redactedAssignment(const std::string& assignment) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        return assignment; // a key alone passes the caller's own value through; nothing secret here
    }
    return assignment.substr(0, equals + 1) + "<redacted>";
}

} // namespace

std::string containerRuntimePath() {
    RuntimePath& shared = runtimePath();
    std::lock_guard lock(shared.mutex);
    // Returns a copy made under the lock, so a later change of the path cannot alter what the
    // caller holds.
    return shared.path;
}

void setContainerRuntimePath(std::string path) {
    RuntimePath& shared = runtimePath();
    std::lock_guard lock(shared.mutex);
    shared.path = std::move(path);
}

CLIProcessRunning& processRunner() {
    static RealCLIProcessRunner runner;
    return runner;
}

std::vector<std::string> redactedArguments(const std::vector<std::string>& arguments) {
    static constexpr std::string_view inlineFlag = "--env=";
    std::vector<std::string> shown;
    shown.reserve(arguments.size());
    // Carries over from one argument to the next: after "--env" or "-e" the following argument is
    // an assignment, whatever it looks like. So "-e", "A=1", "--env=B=2" become "-e",
    // "A=<redacted>", "--env=B=<redacted>".
    bool valueFollows = false;
    for (const std::string& argument : arguments) {
        if (valueFollows) {
            shown.push_back(redactedAssignment(argument));
            valueFollows = false;
        } else if (argument.starts_with(inlineFlag)) {
            shown.push_back(std::string(inlineFlag) + redactedAssignment(argument.substr(inlineFlag.size())));
        } else {
            valueFollows = argument == "--env" || argument == "-e";
            shown.push_back(argument);
        }
    }
    return shown;
}

std::string run(const std::vector<std::string>& arguments, const std::optional<std::string>& standardInput,
                std::optional<double> timeoutSeconds) {
    const std::string command = commandLineText(containerRuntimePath(), redactedArguments(arguments));
    // Logged before the start, so a command that hangs or fails to launch still leaves a trace.
    Logger::shared().log("[ContainerCLI] Executing: " + command);
    return requireSuccess(execute(arguments, standardInput, timeoutSeconds), command);
}

CLICommandResult execute(const std::vector<std::string>& arguments, const std::optional<std::string>& standardInput,
                         std::optional<double> timeoutSeconds) {
    const std::string path = containerRuntimePath();
    try {
        return executeCommandLine(processRunner(), path, arguments, standardInput, timeoutSeconds);
    } catch (const CommandExecutionError& timeout) {
        // The runner's own text names every argument; show the redacted form instead.
        throw CommandExecutionError(commandLineText(path, redactedArguments(arguments)), timeout.exitCode(),
                                    timeout.stderrText());
    }
}

std::string executeShellCommand(const std::string& commandLine) {
    Logger::shared().log("[ContainerCLI] Executing shell: " + commandLine);
    // A failing status is reported under the shell line itself, as it was given.
    return requireSuccess(processRunner().runShell(commandLine), commandLine);
}

} // namespace pallinor::ContainerCLI
