// ContainerCLIArguments: the builders that turn what the user typed or chose into the words of a `container`
// command, and commands into the one-line texts shown in the command-output panel, the build history and a
// terminal. Pure: no process is started and nothing fails. Display strings shell-quote each word
// (quoteShellWordForDisplay); the exec and inspect strings start with the literal word "container", the
// machine-run and build strings with the configured executable, unquoted.
//   auto words = ContainerCLI::makeBuildArguments("Dockerfile", ".", {"web:1"}, {});
//   ContainerCLI::memorySetting(2147483648);          // "2G"
#pragma once

#include "app/model/ContainerMachineSettings.h"
#include "app/model/Environment.h"
#include "app/process/ShellWords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor::ContainerCLI {

using pallinor::splitShellCommand;

std::string makeExecCommandString(const std::string& containerID, const std::string& command, bool tty,
                                  bool interactive);
std::string makeInspectCommandString(const std::string& containerID);
std::string makeMachineInspectCommandString(const std::string& machineID);
// Always holds "--" before the command's words, even when there are none.
std::string makeMachineRunCommandString(const std::string& machineID, const std::string& command, bool tty,
                                        bool interactive);

// build --file F [--tag T]... [--build-arg A]... CONTEXT; nothing is trimmed or skipped.
std::vector<std::string> makeBuildArguments(const std::string& dockerfilePath, const std::string& contextDirectoryPath,
                                            const std::vector<std::string>& tags,
                                            const std::vector<std::string>& buildArgs);
std::string makeBuildCommandString(const std::string& dockerfilePath, const std::string& contextDirectoryPath,
                                   const std::vector<std::string>& tags, const std::vector<std::string>& buildArgs);

// machine set --name ID, then cpus=, memory= (trimmed, when not empty), home-mount= (untrimmed, when not
// empty), virtualization=true|false always, kernel= (trimmed, when not empty).
std::vector<std::string> makeMachineSetArguments(const std::string& id, const ContainerMachineSettings& settings);

// Appends `--env KEY=value` (or `--env KEY` for a key-only variable) for each item with a key that is not blank;
// the key is trimmed, the value never.
void appendEnvironmentArguments(const std::vector<EnvVarItemData>& items, std::vector<std::string>& arguments);

// Whole GiB as "<n>G", any other count as plain bytes; zero is "0G".
std::string memorySetting(std::uint64_t bytes);

// The last line of `container run` output that is not blank, trimmed: the new container's id.
std::optional<std::string> createdContainerID(std::string_view fromRunOutput);

} // namespace pallinor::ContainerCLI
