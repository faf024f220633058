// ShellClientProcess: a ClientProcess stand-in that starts `/bin/sh -c <script>` as a real child on the stdio ends
// it was given, as the services start a container's process on the ends handed to them: input, output and error
// become the child's 0, 1 and 2 (a missing error goes with the output, a missing stream to /dev/null). kill()
// records the number and sends it to the child; resize() records the size; wait() reaps the child. The child
// leads a process group of its own, killed with everything it started when the stand-in goes. Thread-safe.
//   ShellClientProcess process("read line; echo \"$line\"", io.stdio());
//   io.handleProcess(process, log.logger());
//   process.signals();   // {10}
#pragma once

#include "Services/ContainerAPIService/Client/ClientProcess.h"
#include "app/process/ChildProcess.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pallinor::test {

class ShellClientProcess : public ContainerAPIClient::ClientProcess {
public:
    ShellClientProcess(std::string script, std::vector<std::optional<FileDescriptor>> stdio);
    ~ShellClientProcess() override;
    ShellClientProcess(const ShellClientProcess&) = delete;
    ShellClientProcess& operator=(const ShellClientProcess&) = delete;

    // kill() and resize() throw instead of acting, as a request to a service that is gone would.
    void failRequests() { failRequests_ = true; }

    std::string id() const override { return "shell"; }
    void start(std::stop_token stop) const override;
    void resize(Cofferly::TerminalDevice::Size size, std::stop_token stop) const override;
    void kill(std::int32_t signal, std::stop_token stop) const override;
    // The exit status, or 128 plus the number of the signal that ended the child.
    std::int32_t wait(std::stop_token stop) const override;

    bool started() const;
    std::vector<std::int32_t> signals() const;
    std::vector<Cofferly::TerminalDevice::Size> sizes() const;

private:
    std::string script_;
    mutable std::vector<std::optional<FileDescriptor>> stdio_;
    bool failRequests_ = false;
    mutable std::mutex mutex_;
    mutable pid_t pid_ = -1;
    mutable bool reaped_ = false;
    mutable std::vector<std::int32_t> signals_;
    mutable std::vector<Cofferly::TerminalDevice::Size> sizes_;
};

// Polls `condition` until it holds or `limit` has passed; true when it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace pallinor::test
