#include "app/container/ContainerCLICommands.h"

#include "app/container/ContainerCLIArguments.h"
#include "app/model/CommandLineExecution.h"
#include "app/model/Logger.h"

namespace pallinor::ContainerCLI {

namespace {

ExecResult executeShown(const std::vector<std::string>& arguments, const std::string& shownCommand) {
    Logger::shared().log("[ContainerCLI] Executing: " + shownCommand);
    CLICommandResult result = execute(arguments);
    return ExecResult{std::move(result.stdout), std::move(result.stderr), result.exitCode};
}

} // namespace

std::vector<ContainerFileEntry> listDirectory(const std::string& containerID, const std::string& path) {
    std::vector<std::string> arguments{"exec", containerID};
    const std::vector<std::string> listing = ContainerFileEntry::listingCommand(path);
    arguments.insert(arguments.end(), listing.begin(), listing.end());
    return ContainerFileEntry::parse(run(arguments));
}

void exportContainer(const std::string& id, const std::string& to) {
    run({"export", "-o", to, id});
}

void copyToContainer(const std::string& containerID, const std::string& localPath, const std::string& containerPath) {
    run({"cp", localPath, containerID + ":" + containerPath});
}

void copyFromContainer(const std::string& containerID, const std::string& containerPath, const std::string& localPath) {
    run({"cp", containerID + ":" + containerPath, localPath});
}

ExecResult execContainer(const std::string& id, const std::string& command, bool tty, bool interactive) {
    std::vector<std::string> arguments{"exec"};
    if (tty) {
        arguments.emplace_back("--tty");
    }
    if (interactive) {
        arguments.emplace_back("--interactive");
    }
    arguments.push_back(id);
    for (std::string& word : splitShellCommand(command)) {
        arguments.push_back(std::move(word));
    }
    return executeShown(arguments, commandLineText("container", redactedArguments(arguments)));
}

ExecResult inspectContainer(const std::string& id) {
    const std::vector<std::string> arguments{"inspect", id};
    return executeShown(arguments, commandLineText("container", arguments));
}

ExecResult inspectMachine(const std::string& id) {
    return executeShown({"machine", "inspect", id}, makeMachineInspectCommandString(id));
}

std::string getSystemLogs(const std::optional<std::string>& last) {
    std::vector<std::string> arguments{"system", "logs"};
    if (last) {
        arguments.emplace_back("--last");
        arguments.push_back(*last);
    }
    return run(arguments);
}

void pruneContainers() {
    run({"prune", "--force"});
}

} // namespace pallinor::ContainerCLI
