// ContainerCLICommands: the `container` commands that every backend mode runs through the command line
// (export, copy, exec, inspect, system logs, the file listing) and the list commands behind the command-line
// backend. Each runs the executable once through ContainerCLI::run or ::execute and blocks until it exits.
// run-based calls throw CommandExecutionError on a non-zero status; exec and the inspections return it in
// ExecResult, so their output is shown rather than thrown.
//   auto entries = ContainerCLI::listDirectory("web", "/etc");
//   ContainerCLI::ExecResult result = ContainerCLI::execContainer("web", "ls -l /", false, false);
#pragma once

#include "app/container/ContainerCLI.h"
#include "app/container/ContainerCLIParsers.h"
#include "app/container/ContainerFileEntry.h"
#include "app/model/ContainerMachineSettings.h"
#include "app/model/SystemStatus.h"

#include <optional>
#include <string>
#include <vector>

namespace pallinor::ContainerCLI {

// The direct children of `path` inside a running container, in display order; an empty path lists "/".
std::vector<ContainerFileEntry> listDirectory(const std::string& containerID, const std::string& path);

void exportContainer(const std::string& id, const std::string& to);
void copyToContainer(const std::string& containerID, const std::string& localPath, const std::string& containerPath);
void copyFromContainer(const std::string& containerID, const std::string& containerPath, const std::string& localPath);

ExecResult execContainer(const std::string& id, const std::string& command, bool tty, bool interactive);
ExecResult inspectContainer(const std::string& id);
ExecResult inspectMachine(const std::string& id);

// `system logs`, with `--last` and the value when one is given (an empty text too).
std::string getSystemLogs(const std::optional<std::string>& last = std::nullopt);

// Deletes every stopped container: `prune --force`.
void pruneContainers();

// The list commands and their parsers.
std::vector<ContainerRow> fetchContainers();
std::vector<NetworkRow> fetchNetworks();
std::vector<VolumeRow> fetchVolumes();
std::vector<MachineRow> fetchMachines();
std::vector<ContainerStatsSnapshot> fetchStats(Date at);
std::vector<RegistryRow> fetchRegistries();

// `system status --format json` whatever its exit status: the JSON of the standard output, or of the standard
// error when that is empty (a stopped system answers there with status 1).
SystemStatus getSystemStatus();

// A machine's settings from `machine inspect`: its "bootConfig" object (or the machine object itself).
// Output that is no non-empty array of objects throws CommandExecutionError with status -1.
ContainerMachineSettings fetchMachineSettings(const std::string& id);

} // namespace pallinor::ContainerCLI
