// StreamingProcess: a command whose output is handed over while it runs (followed logs, builds), unlike the
// blocking CLIProcessRunner. One reader thread per process drains both pipes continuously, so the child never
// blocks on a full pipe, and hands the bytes to the output callback: each read as it arrives, or, with a
// coalescing interval, what arrived per stream at most once per interval. After the exit (and a bounded drain
// of the pipes, which a grandchild may hold) the exit callback runs once, on the reader thread.
// start() throws CLIProcessLaunchError when the command cannot be started (nothing runs then).
// The handle may be used from any thread; terminate() sends SIGTERM once and SIGKILL 5 seconds later if the
// command still runs; it is harmless after the exit. Dropping the last handle terminates the command too.
//   auto process = StreamingProcess::start({"/usr/bin/docker", {"logs", "-f", id}},
//       [sink](StreamingProcess::Output stream, std::string_view bytes) { ... },
//       [sink](std::int32_t exitCode) { sink.finish(); });
//   sink.setOnTermination([process] { process->terminate(); });
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace pallinor {

class StreamingProcess {
public:
    enum class Output { standardOutput, standardError };

    struct Command {
        std::string executablePath; // used unchanged: no search of PATH
        std::vector<std::string> arguments;
        // Absent: the child inherits the application's environment.
        std::optional<std::map<std::string, std::string>> environment = std::nullopt;
        // Zero: every read is handed over at once. Otherwise what arrived is handed over at most once per interval.
        std::chrono::milliseconds coalesceInterval = std::chrono::milliseconds(0);
    };

    using OutputHandler = std::function<void(Output stream, std::string_view bytes)>;
    // The exit status, or the number of the signal that ended the process.
    using ExitHandler = std::function<void(std::int32_t exitCode)>;

    static std::shared_ptr<StreamingProcess> start(Command command, OutputHandler onOutput, ExitHandler onExit);

    ~StreamingProcess();
    StreamingProcess(const StreamingProcess&) = delete;
    StreamingProcess& operator=(const StreamingProcess&) = delete;

    void terminate();
    pid_t pid() const;
    bool hasExited() const;

    struct State;

private:
    explicit StreamingProcess(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
    std::jthread reader_; // last: joined first, while the state it reads is still there
};

} // namespace pallinor
