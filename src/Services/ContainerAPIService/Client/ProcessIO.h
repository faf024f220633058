// ProcessIO: joins this program's standard input, output and error to a process inside a container. create()
// makes the pipes whose far ends (stdio()) the caller hands to the services as the process's streams, starts one
// relay thread per stream, and with a terminal and input puts the local terminal into raw mode. handleProcess()
// starts the process, forwards signals (or, with a terminal, window sizes) to it, and returns its exit status
// once its output has drained, for at most 3 seconds after the exit. close() comes last, whatever happened: it
// ends the input relay and gives standard input back its flags and the terminal its attributes.
// Calls block. Failures: std::system_error from the system, ContainerRuntimeError from the process's calls and
// the drain's time-out (cancelled). Owns its relay threads and pipes, and ends them when it goes. One caller.
//   ProcessIO io = ProcessIO::create(tty, interactive, detach);
//   auto process = client.bootstrap(id, io.stdio(), {});
//   std::int32_t status = io.handleProcess(*process, log);   // then io.close()
#pragma once

#include "Cofferly/TerminalDevice.h"
#include "ContainerLog/Logger.h"
#include "Services/ContainerAPIService/Client/ClientProcess.h"
#include "app/process/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace ContainerAPIClient {

// The local descriptors an attached process is joined to: this program's standard streams unless another owner
// lends its own.
struct LocalStreams {
    int input = STDIN_FILENO;
    int output = STDOUT_FILENO;
    int error = STDERR_FILENO;
};

class ProcessIO {
public:
    // `tty`: the process has a terminal (its error goes with its output); `interactive`: local input goes to it;
    // `detach`: its output is not relayed.
    static ProcessIO create(bool tty, bool interactive, bool detach, LocalStreams local = {});

    ProcessIO(ProcessIO&&) noexcept;
    ProcessIO& operator=(ProcessIO&&) noexcept;
    ~ProcessIO();

    // The process's ends of the pipes (input, output, error; an entry is empty where there is no pipe), as new
    // descriptors that the receiver owns; this object keeps its own until closeAfterStart().
    std::vector<std::optional<pallinor::FileDescriptor>> stdio() const;
    const std::optional<Cofferly::TerminalDevice>& console() const;

    // Closes this program's copies of the process's ends, input, output, error in that order; the first failure
    // is thrown and the ends after it stay open.
    void closeAfterStart();
    std::int32_t handleProcess(const ClientProcess& process, const ContainerLog::Logger& log);
    // Returns once every output relay has ended; throws ContainerRuntimeError cancelled after 3 seconds.
    void wait();
    void close();

    struct State;

private:
    explicit ProcessIO(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

} // namespace ContainerAPIClient
