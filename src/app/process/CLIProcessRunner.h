// CLIProcessRunner: the interface through which the application runs an external command to completion (the
// `container`, `docker` and AWS command lines), its result and its two failures. Callers hold a
// CLIProcessRunning so that tests can put a scripted runner in its place; RealCLIProcessRunner runs processes.
// A call blocks its thread until the command has ended; any number of calls may run at once on different threads.
// A non-zero exit status is a normal result; only a failed launch, an expired time-out or a stop of the calling
// thread's job (JobStoppedError, JobStop.h) throws.
//   CLICommandResult result = runner.run("/usr/bin/docker", {"version"}, std::nullopt, std::nullopt, 30.0);
//   if (result.exitCode != 0) report(result.stderr);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace pallinor {

struct CLICommandResult {
    std::string stdout; // decoded as UTF-8, every ill-formed sequence replaced by U+FFFD
    std::string stderr;
    // The exit status; for a process ended by a signal, the signal's number.
    std::int32_t exitCode = 0;
};

// The command outlived its time-out. Callers word their own error; what() is only a readable fallback.
class CLIProcessTimeoutError : public std::runtime_error {
public:
    CLIProcessTimeoutError(std::string command, double timeoutSeconds);

    // The executable path and every argument, joined by single blanks, without quoting.
    const std::string& command() const { return command_; }
    double timeoutSeconds() const { return timeoutSeconds_; }

private:
    std::string command_;
    double timeoutSeconds_;
};

// The command could not be started: a missing or non-executable file, no resources left, or a path, argument or
// environment entry that cannot be passed to a process (EINVAL). code() holds the errno value.
//   what(): "Cannot launch /no/such: No such file or directory"
class CLIProcessLaunchError : public std::system_error {
public:
    CLIProcessLaunchError(int errorNumber, std::string path);

    int errorNumber() const { return code().value(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class CLIProcessRunning {
public:
    virtual ~CLIProcessRunning() = default;

    // Runs `executablePath` (used as given: a relative path is taken against the current directory, PATH is not
    // searched) with `arguments`, without a shell. A given environment is the child's whole environment, otherwise
    // it inherits ours; a given standard input is written to the child and then closed, otherwise the child shares
    // our standard input. Throws CLIProcessLaunchError, CLIProcessTimeoutError or JobStoppedError.
    virtual CLICommandResult run(const std::string& executablePath, const std::vector<std::string>& arguments,
                                 const std::optional<std::map<std::string, std::string>>& environment,
                                 const std::optional<std::string>& standardInput,
                                 std::optional<double> timeoutSeconds) = 0;

    // Runs `commandLine` through /bin/bash -c with our environment and standard input and no time-out.
    // Throws CLIProcessLaunchError.
    virtual CLICommandResult runShell(const std::string& commandLine) = 0;
};

} // namespace pallinor
