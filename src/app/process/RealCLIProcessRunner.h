// RealCLIProcessRunner: runs commands as child processes of this one (posix_spawn) and collects their output.
// Stateless: one instance may serve every thread at once. Each call owns its process, pipes and buffers, and
// ends nothing it did not start. Output is held in memory, without a limit, until the command ends.
// Time-out: the command is sent SIGTERM, and SIGKILL if it still lives 5 seconds later; the call then throws
// CLIProcessTimeoutError. After the exit, output still held open by a grandchild is awaited for at most 5 seconds.
// Without a time-out, a command that never ends keeps the call waiting, unless the job the calling thread works
// for is stopped (JobStop.h): the command is then sent SIGTERM, and SIGKILL if it still lives 1 second later, and
// the call throws JobStoppedError; a job already stopped starts no command. The runner writes nothing to the log.
// A system call failing while the call waits (poll, waitid: not seen in practice) throws std::system_error.
//   RealCLIProcessRunner runner;
//   CLICommandResult result = runner.run("/usr/bin/aws", {"--version"}, environment, std::nullopt, 10.0);
#pragma once

#include "app/process/CLIProcessRunner.h"

namespace pallinor {

class RealCLIProcessRunner : public CLIProcessRunning {
public:
    CLICommandResult run(const std::string& executablePath, const std::vector<std::string>& arguments,
                         const std::optional<std::map<std::string, std::string>>& environment,
                         const std::optional<std::string>& standardInput,
                         std::optional<double> timeoutSeconds) override;

    CLICommandResult runShell(const std::string& commandLine) override;
};

} // namespace pallinor
