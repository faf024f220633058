#include "app/model/RealCLIProcessRunner.h"

#include "app/base/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace pallinor {
namespace {

using Clock = std::chrono::steady_clock;

// How long a command that ignores SIGTERM is given before SIGKILL.
constexpr auto terminateGracePeriod = std::chrono::seconds(5);
// How long output is still read after the exit: a grandchild that inherited the pipes may hold them for ever.
constexpr auto drainAfterExit = std::chrono::seconds(5);
constexpr std::size_t chunkSize = 64 * 1024;

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

// Close-on-exec, so that a command started by another thread at the same moment never inherits our ends; the
// child's own ends become its descriptors 0-2, where the flag does not apply.
Pipe makePipe(const std::string& path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw CLIProcessLaunchError(errno, path);
    }
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Only our end: the flag belongs to that end's open file, so the child's end stays blocking.
void setNonBlocking(const FileDescriptor& fd) {
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

// Once per process. A write to a child that has closed its input must fail with EPIPE instead of killing us. A
// closed descriptor 0-2 (CI may start us without a standard input) must not be taken by one of our pipes, which a
// child inheriting our standard input would then read from.
void prepareProcess() {
    static const bool prepared = [] {
        ::signal(SIGPIPE, SIG_IGN);
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
                // open() takes the lowest free descriptor, which is this one.
                [[maybe_unused]] const int reopened = ::open("/dev/null", O_RDWR);
            }
        }
        return true;
    }();
    (void)prepared;
}

// The strings a child receives, in the form exec takes them. A NUL byte would silently cut a string short and an
// "=" in a name would move the split between name and value, so both are refused before anything starts.
class ChildStrings {
public:
    ChildStrings(const std::string& executablePath, const std::vector<std::string>& arguments,
                 const std::optional<std::map<std::string, std::string>>& environment)
        : arguments_{executablePath} {
        auto refuse = [&] {
            throw CLIProcessLaunchError(EINVAL, executablePath);
        };
        auto holdsNul = [](std::string_view text) {
            return text.find('\0') != std::string_view::npos;
        };
        if (holdsNul(executablePath)) {
            refuse();
        }
        for (const std::string& argument : arguments) {
            if (holdsNul(argument)) {
                refuse();
            }
            arguments_.push_back(argument);
        }
        argumentPointers_ = pointersTo(arguments_);
        if (environment) {
            for (const auto& [name, value] : *environment) {
                if (holdsNul(name) || holdsNul(value) || name.find('=') != std::string::npos) {
                    refuse();
                }
                variables_.push_back(name + "=" + value);
            }
            variablePointers_ = pointersTo(variables_);
        }
    }

    char* const* argv() { return argumentPointers_.data(); }
    // Without a given environment the child inherits ours, unchanged.
    char* const* envp() { return variablePointers_ ? variablePointers_->data() : environ; }

private:
    static std::vector<char*> pointersTo(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        pointers.reserve(strings.size() + 1);
        for (std::string& text : strings) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    std::vector<std::string> arguments_;
    std::vector<char*> argumentPointers_;
    std::vector<std::string> variables_;
    std::optional<std::vector<char*>> variablePointers_;
};

class SpawnFileActions {
public:
    SpawnFileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

pid_t spawn(const std::string& executablePath, ChildStrings& strings, const Pipe& output, const Pipe& error,
            const Pipe& input) {
    auto check = [&](int errorNumber) {
        if (errorNumber != 0) {
            throw CLIProcessLaunchError(errorNumber, executablePath);
        }
    };
    SpawnFileActions actions;
    if (input.readEnd.isOpen()) {
        check(::posix_spawn_file_actions_adddup2(actions.get(), input.readEnd.get(), STDIN_FILENO));
    }
    check(::posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd.get(), STDOUT_FILENO));
    check(::posix_spawn_file_actions_adddup2(actions.get(), error.writeEnd.get(), STDERR_FILENO));
    // Nothing else of ours reaches the command, in case some descriptor was opened without close-on-exec.
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));

    // The command starts as if from a shell: no signal blocked (the calling thread may block some), and SIGPIPE,
    // which this process ignores, back to its default.
    SpawnAttributes attributes;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    check(::posix_spawnattr_setsigmask(attributes.get(), &noSignals));
    check(::posix_spawnattr_setsigdefault(attributes.get(), &pipeSignal));
    check(::posix_spawnattr_setflags(attributes.get(),
                                     static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)));

    // posix_spawn, not posix_spawnp: the path is used as given, relative to the current directory, and PATH is
    // never searched. glibc reports a failed exec here, with the child already reaped.
    pid_t pid = -1;
    check(::posix_spawn(&pid, executablePath.c_str(), actions.get(), attributes.get(), strings.argv(), strings.envp()));
    return pid;
}

// The one owner of the child. Signals go through a pidfd, which never names a recycled process id; a child the
// run leaves early (an exception) is killed and reaped, never left behind.
class CLIProcessController {
public:
    CLIProcessController(pid_t pid, const std::string& executablePath)
        : pidfd_(::pidfd_open(pid, 0)) {
        if (!pidfd_.isOpen()) {
            const int errorNumber = errno;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw CLIProcessLaunchError(errorNumber, executablePath);
        }
    }
    ~CLIProcessController() {
        if (!exitCode_) {
            send(SIGKILL);
            siginfo_t info{};
            while (::waitid(P_PIDFD, id(), &info, WEXITED) != 0 && errno == EINTR) {
            }
        }
    }
    CLIProcessController(const CLIProcessController&) = delete;
    CLIProcessController& operator=(const CLIProcessController&) = delete;

    // Readable once the process has ended.
    int descriptor() const { return pidfd_.get(); }
    bool hasExited() const { return exitCode_.has_value(); }
    void send(int signalNumber) { ::pidfd_send_signal(pidfd_.get(), signalNumber, nullptr, 0); }

    // Called once the descriptor is readable.
    void reap() {
        siginfo_t info{};
        int status;
        do {
            status = ::waitid(P_PIDFD, id(), &info, WEXITED);
        } while (status != 0 && errno == EINTR);
        if (status != 0) {
            throw std::system_error(errno, std::generic_category(), "waitid");
        }
        // The exit status, or the number of the signal that ended the process.
        exitCode_ = info.si_status;
    }
    std::int32_t exitCode() const { return exitCode_.value(); }

private:
    id_t id() const { return static_cast<id_t>(pidfd_.get()); }

    FileDescriptor pidfd_;
    std::optional<std::int32_t> exitCode_;
};

// One output stream's bytes, decoded only when the run is over, so a character split between two reads stays whole.
class CLIOutputBuffer {
public:
    void append(std::string_view chunk) { data_.append(chunk); }
    std::string string() const { return decodeUtf8Lossy(data_); }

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

// What remains of one run after the launch: a single poll loop on the calling thread drains both output streams,
// feeds the standard input as fast as the child takes it (a blocking write could stall against a child that
// waits for us to read its output), watches the time-out and notices the exit through the pidfd.
class CLIRun {
public:
    CLIRun(CLIProcessController& process, FileDescriptor output, FileDescriptor error, FileDescriptor input,
           std::string_view inputBytes, std::optional<Clock::time_point> deadline)
        : process_(process)
        , output_{std::move(output), {}}
        , error_{std::move(error), {}}
        , input_(std::move(input))
        , pendingInput_(inputBytes)
        , deadline_(deadline)
        , chunk_(chunkSize) {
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
                applyTimeout(now);
            } else if (timedOut_ || now >= drainUntil_ || (!output_.readEnd.isOpen() && !error_.readEnd.isOpen())) {
                // A timed-out run's output is dropped, so there is nothing to wait for.
                return;
            }
            pollfd entries[] = {{output_.readEnd.get(), POLLIN, 0},
                                {error_.readEnd.get(), POLLIN, 0},
                                {input_.get(), POLLOUT, 0},
                                {process_.hasExited() ? -1 : process_.descriptor(), POLLIN, 0}};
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
                drainUntil_ = Clock::now() + drainAfterExit;
            }
        }
    }

    bool timedOut() const { return timedOut_; }
    CLICommandResult result() const { return {output_.buffer.string(), error_.buffer.string(), process_.exitCode()}; }

private:
    void applyTimeout(Clock::time_point now) {
        if (deadline_ && !timedOut_ && now >= *deadline_) {
            // The flag comes first, so that an exit caused by the signal is always seen as a time-out.
            timedOut_ = true;
            process_.send(SIGTERM);
            killAt_ = now + terminateGracePeriod;
        }
        if (killAt_ && now >= *killAt_) {
            process_.send(SIGKILL);
            killAt_.reset();
        }
    }

    int millisecondsToNextEvent(Clock::time_point now) const {
        std::optional<Clock::time_point> next;
        auto consider = [&](std::optional<Clock::time_point> due) {
            if (due && (!next || *due < *next)) {
                next = due;
            }
        };
        if (process_.hasExited()) {
            consider(drainUntil_);
        } else {
            consider(timedOut_ ? std::nullopt : deadline_);
            consider(killAt_);
        }
        if (!next) {
            return -1;
        }
        if (*next <= now) {
            return 0;
        }
        // Rounded up, or the loop would spin through the last fraction of a millisecond.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
        return static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX));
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

    CLIProcessController& process_;
    OutputStream output_;
    OutputStream error_;
    FileDescriptor input_;
    std::string_view pendingInput_;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> killAt_;
    Clock::time_point drainUntil_;
    bool timedOut_ = false;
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
    prepareProcess();
    ChildStrings strings(executablePath, arguments, environment);
    Pipe output = makePipe(executablePath);
    Pipe error = makePipe(executablePath);
    Pipe input; // without a given standard input the child shares ours
    if (standardInput) {
        input = makePipe(executablePath);
    }
    CLIProcessController process(spawn(executablePath, strings, output, error, input), executablePath);
    // Only the child may hold its own ends: the end of its output, or its closing of its input, shows only then.
    output.writeEnd.reset();
    error.writeEnd.reset();
    input.readEnd.reset();
    CLIRun run(process, std::move(output.readEnd), std::move(error.readEnd), std::move(input.writeEnd),
               standardInput ? std::string_view(*standardInput) : std::string_view(), deadline);
    run.waitForEnd();
    if (run.timedOut()) {
        throw CLIProcessTimeoutError(commandText(executablePath, arguments), *timeoutSeconds);
    }
    return run.result();
}

CLICommandResult RealCLIProcessRunner::runShell(const std::string& commandLine) {
    return run("/bin/bash", {"-c", commandLine}, std::nullopt, std::nullopt, std::nullopt);
}

} // namespace pallinor
