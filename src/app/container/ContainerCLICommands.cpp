/*
 * Runs single commands and turns their output into what callers need. Most functions pass a word
 * list to run and give its text to a parser. The exec and inspection calls go through executeShown
 * instead, which logs the command and keeps both output streams with the exit code. Reading the
 * system status uses execute directly, because a failing status can still carry an answer. Machine
 * settings are read here from raw JSON, with gaps filled by empty texts.
 */
#include "app/container/ContainerCLICommands.h"

#include "app/base/JsonReader.h"
#include "app/container/ContainerCLIArguments.h"
#include "app/container/ContainerJsonPaths.h"
#include "app/process/CommandLineExecution.h"
#include "app/log/Logger.h"

#include <algorithm>

namespace pallinor::ContainerCLI {

namespace {

// The text to log is separate from the words to run, so a caller can log a form that differs from
// the real arguments. The line is written before the command starts and is there even if execute
// throws.
ExecResult executeShown(const std::vector<std::string>& arguments, const std::string& shownCommand) {
    Logger::shared().log("[ContainerCLI] Executing: " + shownCommand);
    CLICommandResult result = execute(arguments);
    return ExecResult{std::move(result.stdout), std::move(result.stderr), result.exitCode};
}

} // namespace

std::vector<ContainerFileEntry> listDirectory(const std::string& containerID, const std::string& path) {
    std::vector<std::string> arguments{"exec", containerID};
    const std::vector<std::string> listing = ContainerFileEntry::listingCommand(path);
    // The listing command's words follow the container id, so they run inside the container;
    // ContainerFileEntry supplies both the command and the parser for its output, and the two must
    // stay in step.
    arguments.insert(arguments.end(), listing.begin(), listing.end());
    return ContainerFileEntry::parse(run(arguments));
}

void exportContainer(const std::string& id, const std::string& to) {
    run({"export", "-o", to, id});
}

void copyToContainer(const std::string& containerID, const std::string& localPath, const std::string& containerPath) {
    // The container side of a copy is written as id:path, for example web:/etc/hosts, and the
    // source comes first. copyFromContainer has the same two forms in reverse order.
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
    // Words are passed on one by one and no shell joins them again here, so a pipe or variable in
    // the text works only if the command itself starts a shell.
    for (std::string& word : splitShellCommand(command)) {
        arguments.push_back(std::move(word));
    }
    // Only the log text is built from the redactedArguments result; the command gets the unchanged
    // list.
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

std::vector<ContainerRow> fetchContainers() {
    return parseContainers(run({"ls", "--all", "--format", "json"}));
}

std::vector<NetworkRow> fetchNetworks() {
    return parseNetworks(run({"network", "ls", "--format", "json"}));
}

std::vector<VolumeRow> fetchVolumes() {
    return parseVolumes(run({"volume", "ls", "--format", "json"}));
}

std::vector<MachineRow> fetchMachines() {
    return parseMachines(run({"machine", "ls", "--format", "json"}));
}

std::vector<ContainerStatsSnapshot> fetchStats(Date at) {
    return parseStats(run({"stats", "--format", "json"}), at);
}

std::vector<RegistryRow> fetchRegistries() {
    return parseRegistries(run({"registry", "ls", "--format", "json"}));
}

SystemStatus getSystemStatus() {
    const CLICommandResult result = execute({"system", "status", "--format", "json"});
    // An empty standard output is the sole reason to read the other stream; if both are empty, the
    // decoder is given an empty text.
    return decodeJson<SystemStatus>(result.stdout.empty() ? result.stderr : result.stdout);
}

ContainerMachineSettings fetchMachineSettings(const std::string& id) {
    const Json document = parseJson(run({"machine", "inspect", id}));
    // The front element is the only one used, but each element must be an object for the reply to
    // be accepted. The emptiness test must come first, since front() on an empty array is
    // undefined.
    const bool valid = document.is_array() && !document.empty() &&
                       std::all_of(document.begin(), document.end(), [](const Json& item) { return item.is_object(); });
    if (!valid) {
        throw CommandExecutionError("container machine inspect " + id, -1,
                                    "The machine inspect response was not valid JSON.");
    }
    const Json& machine = document.front();
    const Json* bootConfig = nestedValue({"bootConfig"}, machine);
    // A bootConfig that is absent, null or no object makes the machine object itself the source.
    // All the lookups below read from this one choice, so values from the two levels are never
    // mixed.
    const Json& settings = bootConfig != nullptr && bootConfig->is_object() ? *bootConfig : machine;
    // Gives a value only for a JSON string; a number or null counts as absent and ends up as an
    // empty text.
    const auto text = [&settings](std::string_view key) -> std::optional<std::string> {
        const Json* value = nestedValue({key}, settings);
        return value != nullptr && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
    };
    const Json* virtualization = nestedValue({"virtualization"}, settings);
    const std::optional<std::int64_t> cpus = int64Value({"cpus"}, settings);
    const std::optional<std::int64_t> memory = int64Value({"memory"}, settings);
    // A negative memory is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // unsigned count; it then reads "0G", while an absent one stays empty. The kernel comes from
    // kernelPath and only without that from kernel. Anything but a JSON true leaves virtualization
    // off.
    return ContainerMachineSettings{
        .cpus = cpus ? std::to_string(*cpus) : std::string(),
        .memory =
            memory ? memorySetting(static_cast<std::uint64_t>(std::max<std::int64_t>(*memory, 0))) : std::string(),
        .homeMount = text("homeMount").value_or(""),
        .virtualization = virtualization != nullptr && virtualization->is_boolean() && virtualization->get<bool>(),
        .kernel = text("kernelPath").value_or(text("kernel").value_or("")),
    };
}

} // namespace pallinor::ContainerCLI
