// CommandLineExecution: the blocking run that the `container` and `docker` runners share. Both show a command
// as the executable and its arguments joined by single blanks, both report a time-out as exit status 124 with
// "Timed out after N seconds.", and both turn a non-zero exit status into CommandExecutionError.
// Blocks the calling thread (callers run it off the main thread); logs nothing: each runner logs its own line.
//   const std::string out = runCommandLine(runner, "/usr/bin/docker", {"rm", "-f", id});
#pragma once

#include "app/process/CLIProcessRunner.h"
#include "app/process/CommandExecutionError.h"

#include <optional>
#include <string>
#include <vector>

namespace pallinor {

// The executable and the arguments joined by single blanks, without quoting.
std::string commandLineText(const std::string& executablePath, const std::vector<std::string>& arguments);

// The result whatever its exit status. A time-out throws CommandExecutionError with the runner's command text,
// status 124 and the time-out message; a launch failure passes through unchanged.
CLICommandResult executeCommandLine(CLIProcessRunning& runner, const std::string& executablePath,
                                    const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& standardInput = std::nullopt,
                                    std::optional<double> timeoutSeconds = std::nullopt);

// Standard output of a command that exited 0; otherwise throws CommandExecutionError with `displayCommand`, the
// status and the standard error.
std::string requireSuccess(const CLICommandResult& result, const std::string& displayCommand);

} // namespace pallinor
