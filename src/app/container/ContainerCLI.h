// ContainerCLI: the one place that starts Zivod's `container` command line. A namespace of free functions over
// process-wide settings: the configured executable, the blocking runner, four ways to run a command (capture
// the output, capture it with the exit status, a shell line, a stream) and two log streamers.
// Blocking calls block the calling thread (callers run them off the main thread) and throw
// CommandExecutionError on a non-zero status or a time-out (status 124), CLIProcessLaunchError when the
// executable cannot be started. Streams return at once; their process runs until it exits or the consumer
// drops the stream, which terminates it. Safe from any thread.
// Values of `--env K=V`, `-e K=V` and `--env=K=V` never reach the log or an error's command: saved
// environments hold secrets. The process gets the real arguments.
//   ContainerCLI::setContainerRuntimePath("/opt/container/bin/container");
//   const std::string json = ContainerCLI::run({"ls", "--all", "--format", "json"});
//   ChunkStream build = ContainerCLI::stream(ContainerCLI::makeBuildArguments(...), registerCancel);
#pragma once

#include "app/process/CLIProcessRunner.h"
#include "app/process/ChunkStream.h"
#include "app/process/CommandExecutionError.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::ContainerCLI {

using CommandExecutionError = pallinor::CommandExecutionError;
using ExecResult = pallinor::ExecResult;

// The executable that run, execute and stream start, unchanged (an absolute path or a bare name); initially
// "container". Each command reads it once when it starts.
std::string containerRuntimePath();
void setContainerRuntimePath(std::string path);

// A RealCLIProcessRunner, made on first use.
CLIProcessRunning& processRunner();

// The arguments as log lines and error commands show them: the value of every environment assignment
// (`--env K=V`, `-e K=V`, `--env=K=V`) becomes "<redacted>".
std::vector<std::string> redactedArguments(const std::vector<std::string>& arguments);

// Logs "[ContainerCLI] Executing: <path> <arguments>" and returns the standard output of a command that
// exited 0 (the standard error is dropped).
std::string run(const std::vector<std::string>& arguments,
                const std::optional<std::string>& standardInput = std::nullopt,
                std::optional<double> timeoutSeconds = std::nullopt);

// The whole result whatever its exit status; throws only for a time-out or a launch failure. Logs nothing.
CLICommandResult execute(const std::vector<std::string>& arguments,
                         const std::optional<std::string>& standardInput = std::nullopt,
                         std::optional<double> timeoutSeconds = std::nullopt);

// Runs the line through /bin/bash -c; logs "[ContainerCLI] Executing shell: <line>".
std::string executeShellCommand(const std::string& commandLine);

// Standard output and standard error chunks in arrival order, UTF-8 repaired. A non-zero exit fails the
// stream with CommandExecutionError (the shell-quoted display command, the status, all standard error); a
// launch failure fails it with CLIProcessLaunchError. `registerCancellation`, when given, receives at once an
// action that terminates the process; it is harmless after the exit.
using CancelAction = std::function<void()>;
ChunkStream stream(const std::vector<std::string>& arguments,
                   const std::function<void(CancelAction)>& registerCancellation = nullptr);

// Never fails: standard output in chunks handed over about every 100 ms, then, when standard error is not
// empty, one chunk "Error: <standard error>"; "Failed to start process: <reason>" when it cannot start.
// The bare default "container" is started through /usr/bin/env (a PATH search); any other configured path
// directly.
ChunkStream streamLogs(const std::vector<std::string>& arguments);
// `system logs`, with `--follow` when asked; as streamLogs.
ChunkStream streamSystemLogs(bool follow);

} // namespace pallinor::ContainerCLI
