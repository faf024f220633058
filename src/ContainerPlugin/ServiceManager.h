// ServiceManager: launchd through its launchctl command, run once per operation as a child process that the call
// waits for. Linux has no launchd, so the command's path is a parameter (a test runs a fake there). register,
// deregister, kickstart and kill do not examine the exit status. Start failures throw
// pallinor::CLIProcessLaunchError; the session and listing faults ContainerRuntimeError internalError. Blocking;
// any number of calls may run at once.
//   ServiceManager launchd;
//   launchd.registerJob("/state/dns/service.plist");   // launchctl bootstrap gui/501 /state/dns/service.plist
#pragma once

#include "app/process/CLIProcessRunner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ContainerPlugin {

inline constexpr const char* defaultLaunchctlPath = "/bin/launchctl";

class ServiceManager {
public:
    explicit ServiceManager(std::string launchctlPath = defaultLaunchctlPath,
                            std::shared_ptr<pallinor::CLIProcessRunning> runner = nullptr);

    const std::string& launchctlPath() const { return launchctlPath_; }

    // Bootstraps the job's property list into the session's domain ("register" is a keyword of the language). The
    // exit status is answered, not examined: a refusal is the caller's to report.
    std::int32_t registerJob(const std::string& plistPath) const;
    void deregister(const std::string& fullServiceLabel) const;
    // The same, answering launchctl's exit status.
    std::int32_t deregisterWithStatus(const std::string& fullServiceLabel) const;
    void kickstart(const std::string& fullServiceLabel) const;
    void kill(const std::string& fullServiceLabel, int signal) const;
    bool isRegistered(const std::string& fullServiceLabel) const;
    // The third word of every line of `launchctl list` with at least three.
    std::vector<std::string> enumerate() const;
    // "system", "user/<uid>" or "gui/<uid>" for the session types System, Background and Aqua.
    std::string getDomainString() const;

private:
    pallinor::CLICommandResult run(const std::vector<std::string>& arguments) const;
    std::string getLaunchdSessionType() const;

    std::string launchctlPath_;
    std::shared_ptr<pallinor::CLIProcessRunning> runner_;
};

} // namespace ContainerPlugin
