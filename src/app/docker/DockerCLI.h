// DockerCLI: the `docker` command line, for what the engine socket client does not do here: start, stop and
// removal of containers, tag, pull, registry login, logs, exec, inspect, export, search, copies, the daemon
// status and the client version. Static members only. Every call blocks its thread until the command has
// ended (callers run it off the main thread) and may be made from any thread.
// Failures: a non-zero exit status throws CommandExecutionError (exec and inspect return it instead); a time-out
// (only login has one) is status 124 "Timed out after N seconds."; an executable that cannot be started throws
// CLIProcessLaunchError. Every run but the status is logged as "[DockerCLI] Executing: <command>"; standard input
// (a password) never is.
//   DockerCLI::setDockerRuntimePath("/usr/bin/docker");
//   DockerCLI::stopContainer("web");
#pragma once

#include "app/container/ContainerFileEntry.h"
#include "app/process/ChunkStream.h"
#include "app/process/CommandExecutionError.h"
#include "app/model/DockerSearchRow.h"
#include "app/model/SystemStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

class DockerCLI {
public:
    using CommandExecutionError = pallinor::CommandExecutionError;
    using ExecResult = pallinor::ExecResult;

    DockerCLI() = delete;

    // The executable every command runs ("docker" until the application sets it); used as a path, PATH is not
    // searched. Reading and writing are safe from any thread.
    static std::string dockerRuntimePath();
    static void setDockerRuntimePath(std::string path);

    static void startContainer(const std::string& id);
    static void stopContainer(const std::string& id);
    // An empty list runs nothing.
    static void deleteContainers(const std::vector<std::string>& ids);
    static void exportContainer(const std::string& id, const std::string& targetPath);
    // Blank source or target (after trimming) runs nothing.
    static void tagImage(const std::string& source, const std::string& target);
    static void pullImage(const std::string& reference);
    // The password goes to standard input followed by a line feed; `server` only when given and not blank.
    static void loginRegistry(const std::optional<std::string>& server, const std::string& username,
                              const std::string& password, double timeoutSeconds);

    // `docker search --format json <term>`; a blank term runs nothing and finds nothing.
    static std::vector<DockerSearchRow> searchImages(const std::string& term);

    static ExecResult execContainer(const std::string& id, const std::string& command, bool tty, bool interactive);
    static ExecResult inspectContainer(const std::string& id);

    static void copyToContainer(const std::string& containerID, const std::string& localPath,
                                const std::string& containerPath);
    static void copyFromContainer(const std::string& containerID, const std::string& containerPath,
                                  const std::string& localPath);

    // The entries of one directory of a running container (the fixed `find -printf` script through `docker exec`);
    // an empty path lists "/".
    static std::vector<ContainerFileEntry> listDirectory(const std::string& containerID, const std::string& path);

    // Standard output, then standard error (the container's error stream); `boot` is not used by docker.
    static std::string fetchContainerLogs(const std::string& id, bool boot);
    // `docker logs [-f] <id>`: the output of both pipes as it arrives, in arrival order, as valid UTF-8 (a sequence
    // cut between reads waits for its rest). Ending the stream from the consumer's side terminates the process.
    // An executable that cannot be started gives the one element "Failed to start process: <reason>".
    static ChunkStream streamContainerLogs(const std::string& id, bool boot, bool follow);
    // "running" when `docker info --format json` names a server version, "stopped" when it does not (the client
    // prints its own part with an empty version while the daemon is down), "unknown" for output that is not a
    // JSON object. Not logged; throws only when docker cannot be started.
    static SystemStatus getSystemStatus();
    // Untrimmed standard output of `docker --version`.
    static std::string version();

    static std::string makeExecCommandString(const std::string& containerID, const std::string& command, bool tty,
                                             bool interactive);
    static std::string makeInspectCommandString(const std::string& containerID);
    static std::string combineDockerLogOutput(const std::string& standardOutput, const std::string& standardError);
    // One JSON array of objects, or one object a line; rows without a usable "Name" are skipped. Throws
    // DecodingError for a line that is not JSON or not an object.
    static std::vector<DockerSearchRow> parseSearchResults(std::string_view output);

private:
    // Logs the command, runs it and returns standard output; a non-zero status throws CommandExecutionError.
    static std::string run(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& standardInput = std::nullopt,
                           std::optional<double> timeoutSeconds = std::nullopt);
    static std::vector<std::string> execArguments(const std::string& id, const std::string& command, bool tty,
                                                  bool interactive);
};

} // namespace pallinor
