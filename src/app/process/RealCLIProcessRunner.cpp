#include "app/process/RealCLIProcessRunner.h"

#include "app/base/Utf8.h"
#include "app/process/ChildProcess.h"
#include "app/process/JobStop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <functional>
#include <poll.h>
#include <stop_token>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace pallinor {
namespace {

using Clock = std::chrono::steady_clock;

// One output stream's bytes, decoded only when the run is over, so a character split between two reads stays whole.
class CLIOutputBuffer {
public:
    void append(std::string_view chunk) { data_.append(chunk); }
    std::string take() { return repairUtf8(std::move(data_)); }

private:
    std::string data_;
};

struct OutputStream {
    FileDescriptor readEnd;
    CLIOutputBuffer buffer;
};

// The time-out is taken as given: zero or less is due at once; NaN never comes due, nor does a span longer than
// the clock can hold.
std::optional<Clock::time_point> deadlineAfter(Clock::time_point start, std::optional<double> timeoutSeconds) {
    constexpr double longestSeconds = 1e9;
    if (!timeoutSeconds || std::isnan(*timeoutSeconds) || *timeoutSeconds > longestSeconds) {
        return std::nullopt;
    }
    const std::chrono::duration<double> span(std::max(*timeoutSeconds, 0.0));
    return start + std::chrono::duration_cast<Clock::duration>(span);
}

// Readable once the job's stop has been requested: the stop callback may run on any thread, and a write to an
// eventfd is the one wake-up of a poll that is safe from there.
FileDescriptor makeStopWake(const std::string& path) {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        throw CLIProcessLaunchError(errno, path);
    }
    return FileDescriptor(fd);
}

// What remains of one run after the launch: a single poll loop on the calling thread drains both output streams,
// feeds the standard input as fast as the child takes it (a blocking write could stall against a child that
// waits for us to read its output), watches the time-out and the job's stop, and notices the exit through the
// pidfd.
class CLIRun {
public:
    CLIRun(ChildProcessController& process, FileDescriptor output, FileDescriptor error, FileDescriptor input,
           std::string_view inputBytes, std::optional<Clock::time_point> deadline, FileDescriptor stopWake,
           std::stop_token stop)
        : process_(process)
        , output_{std::move(output), {}}
        , error_{std::move(error), {}}
        , input_(std::move(input))
        , pendingInput_(inputBytes)
        , deadline_(deadline)
        , stopWake_(std::move(stopWake))
        , stop_(std::move(stop))
        , onStop_(stop_,
                  [fd = stopWake_.get()] {
                      const std::uint64_t one = 1;
                      [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
                  })
        , chunk_(childOutputChunkSize) {
        setNonBlocking(output_.readEnd);
        setNonBlocking(error_.readEnd);
        if (input_.isOpen()) {
            setNonBlocking(input_);
        }
        if (pendingInput_.empty()) {
            input_.reset();
        }
    }

    void waitForEnd() {
        while (true) {
            const Clock::time_point now = Clock::now();
            if (!process_.hasExited()) {
                applyStop(now);
                applyTimeout(now);
            } else if (timedOut_ || stopped_ || stop_.stop_requested() || now >= drainUntil_ ||
                       (!output_.readEnd.isOpen() && !error_.readEnd.isOpen())) {
                // A timed-out or stopped run's output is dropped, so there is nothing to wait for.
                return;
            }
            pollfd entries[] = {{output_.readEnd.get(), POLLIN, 0},
                                {error_.readEnd.get(), POLLIN, 0},
                                {input_.get(), POLLOUT, 0},
                                {process_.hasExited() ? -1 : process_.descriptor(), POLLIN, 0},
                                {stopped_ ? -1 : stopWake_.get(), POLLIN, 0}};
            if (::poll(entries, std::size(entries), millisecondsToNextEvent(now)) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw std::system_error(errno, std::generic_category(), "poll");
            }
            if (entries[0].revents != 0) {
                readFrom(output_);
            }
            if (entries[1].revents != 0) {
                readFrom(error_);
            }
            if (entries[2].revents != 0) {
                writeInput();
            }
            if (entries[3].revents != 0) {
                process_.reap();
                input_.reset();
                drainUntil_ = Clock::now() + childOutputDrainAfterExit;
            }
        }
    }

    bool timedOut() const { return timedOut_; }
    bool stopped() const { return stopped_; }
    // Hands over the collected output; called once, at the end.
    CLICommandResult takeResult() { return {output_.buffer.take(), error_.buffer.take(), process_.exitCode()}; }

private:
    // A stop shortens the grace: the job's owner is going away and waits for this run.
    void applyStop(Clock::time_point now) {
        if (stopped_ || !stop_.stop_requested()) {
            return;
        }
        stopped_ = true;
        process_.send(SIGTERM);
        killAt_ = killAt_ ? std::min(*killAt_, now + childStopGracePeriod) : now + childStopGracePeriod;
    }

    void applyTimeout(Clock::time_point now) {
        if (deadline_ && !timedOut_ && !stopped_ && now >= *deadline_) {
            // The flag comes first, so that an exit caused by the signal is always seen as a time-out.
            timedOut_ = true;
            process_.send(SIGTERM);
            killAt_ = now + childTerminateGracePeriod;
        }
        if (killAt_ && now >= *killAt_) {
            process_.send(SIGKILL);
            killAt_.reset();
        }
    }

    int millisecondsToNextEvent(Clock::time_point now) const {
        if (process_.hasExited()) {
            return pollTimeoutMilliseconds({drainUntil_}, now);
        }
        return pollTimeoutMilliseconds({timedOut_ || stopped_ ? std::nullopt : deadline_, killAt_}, now);
    }

    void readFrom(OutputStream& stream) {
        const ssize_t count = ::read(stream.readEnd.get(), chunk_.data(), chunk_.size());
        if (count > 0) {
            stream.buffer.append({chunk_.data(), static_cast<std::size_t>(count)});
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            stream.readEnd.reset();
        }
    }

    void writeInput() {
        const ssize_t count = ::write(input_.get(), pendingInput_.data(), pendingInput_.size());
        if (count >= 0) {
            pendingInput_.remove_prefix(static_cast<std::size_t>(count));
            if (pendingInput_.empty()) {
                input_.reset(); // the command sees the end of its input
            }
        } else if (errno != EAGAIN && errno != EINTR) {
            // EPIPE: the command closed its standard input; the rest is not wanted.
            input_.reset();
        }
    }

    ChildProcessController& process_;
    OutputStream output_;
    OutputStream error_;
    FileDescriptor input_;
    std::string_view pendingInput_;
    std::optional<Clock::time_point> deadline_;
    FileDescriptor stopWake_;
    std::stop_token stop_;
    std::stop_callback<std::function<void()>> onStop_;
    std::optional<Clock::time_point> killAt_;
    Clock::time_point drainUntil_;
    bool timedOut_ = false;
    bool stopped_ = false;
    std::vector<char> chunk_;
};

std::string commandText(const std::string& executablePath, const std::vector<std::string>& arguments) {
    std::string text = executablePath;
    for (const std::string& argument : arguments) {
        text.push_back(' ');
        text.append(argument);
    }
    return text;
}

} // namespace

CLICommandResult RealCLIProcessRunner::run(const std::string& executablePath, const std::vector<std::string>& arguments,
                                           const std::optional<std::map<std::string, std::string>>& environment,
                                           const std::optional<std::string>& standardInput,
                                           std::optional<double> timeoutSeconds) {
    // The time-out counts from before the launch.
    const auto deadline = deadlineAfter(Clock::now(), timeoutSeconds);
    std::stop_token stop = currentJobStopToken();
    if (stop.stop_requested()) {
        throw JobStoppedError(); // a stopped job starts nothing more
    }
    prepareProcessForChildren();
    // Only a job's token can stop: a run outside a job spends no descriptor on it.
    FileDescriptor stopWake = stop.stop_possible() ? makeStopWake(executablePath) : FileDescriptor();
    ChildStrings strings(executablePath, arguments, environment);
    Pipe output = makePipe(executablePath);
    Pipe error = makePipe(executablePath);
    widenPipe(output);
    Pipe input; // without a given standard input the child shares ours
    if (standardInput) {
        input = makePipe(executablePath);
        widenPipe(input);
    }
    ChildProcessController process(spawnChild(executablePath, strings, output, error, input), executablePath);
    // Only the child may hold its own ends: the end of its output, or its closing of its input, shows only then.
    output.writeEnd.reset();
    error.writeEnd.reset();
    input.readEnd.reset();
    CLIRun run(process, std::move(output.readEnd), std::move(error.readEnd), std::move(input.writeEnd),
               standardInput ? std::string_view(*standardInput) : std::string_view(), deadline, std::move(stopWake),
               std::move(stop));
    run.waitForEnd();
    if (run.stopped()) {
        throw JobStoppedError();
    }
    if (run.timedOut()) {
        throw CLIProcessTimeoutError(commandText(executablePath, arguments), *timeoutSeconds);
    }
    return run.takeResult();
}

CLICommandResult RealCLIProcessRunner::runShell(const std::string& commandLine) {
    return run("/bin/bash", {"-c", commandLine}, std::nullopt, std::nullopt, std::nullopt);
}

} // namespace pallinor
