// ChildProcess: the pieces every command Pallinor starts is made of, shared by the blocking runner and the
// streaming process: owned descriptors, close-on-exec pipes, the checked argument and environment strings,
// posix_spawn with a clean signal state, and the pidfd-based owner of the child.
// All of it throws CLIProcessLaunchError when the command cannot be started.
//   ChildStrings strings(path, arguments, std::nullopt);
//   Pipe output = makePipe(path), error = makePipe(path);
//   ChildProcessController child(spawnChild(path, strings, output, error, Pipe{}), path);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pallinor {

// How long a command that ignores SIGTERM is given before SIGKILL.
inline constexpr std::chrono::seconds childTerminateGracePeriod{5};
// The same when the command's job is stopped: the application waits for it before it quits.
inline constexpr std::chrono::seconds childStopGracePeriod{1};
// How long output is still read after the exit: a grandchild that inherited the pipes may hold them for ever.
inline constexpr std::chrono::seconds childOutputDrainAfterExit{5};
inline constexpr std::size_t childOutputChunkSize = 64 * 1024;
// A command run to its end gets pipes of this capacity: fewer wake-ups per megabyte of output. Long-lived streams
// keep the default, since every wide pipe counts against the user's pipe quota while it is open.
inline constexpr int childPipeCapacity = 1024 * 1024;

// The poll(2) time-out that wakes a loop at the earliest of the given due points: -1 when none is given, 0 when
// one has passed, otherwise the milliseconds rounded up, or the loop would spin through the last fraction.
int pollTimeoutMilliseconds(std::initializer_list<std::optional<std::chrono::steady_clock::time_point>> duePoints,
                            std::chrono::steady_clock::time_point now);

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
    void reset();

private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

// Close-on-exec, so that a command started by another thread at the same moment never inherits our ends; the
// child's own ends become its descriptors 0-2, where the flag does not apply.
Pipe makePipe(const std::string& path);
// Raises the pipe's capacity to childPipeCapacity where the kernel allows it.
void widenPipe(const Pipe& pipe);

// Only our end: the flag belongs to that end's open file, so the child's end stays blocking.
void setNonBlocking(const FileDescriptor& fd);

// Once per process, before the first child: SIGPIPE ignored, closed descriptors 0-2 reopened on /dev/null.
void prepareProcessForChildren();

// The strings a child receives, in the form exec takes them. A NUL byte would silently cut a string short and an
// "=" in a name would move the split between name and value, so both are refused before anything starts.
class ChildStrings {
public:
    ChildStrings(const std::string& executablePath, const std::vector<std::string>& arguments,
                 const std::optional<std::map<std::string, std::string>>& environment);

    char* const* argv() { return argumentPointers_.data(); }
    // Without a given environment the child inherits ours, unchanged.
    char* const* envp();

private:
    std::vector<std::string> arguments_;
    std::vector<char*> argumentPointers_;
    std::vector<std::string> variables_;
    std::optional<std::vector<char*>> variablePointers_;
};

// Starts the child with its standard output and error on the write ends given, and its standard input on the
// read end of `input` when that is open (otherwise it shares ours). Every other descriptor is closed in the child.
pid_t spawnChild(const std::string& executablePath, ChildStrings& strings, const Pipe& output, const Pipe& error,
                 const Pipe& input);

// The one owner of the child. Signals go through a pidfd, which never names a recycled process id; a child whose
// owner goes before it has been reaped is killed and reaped, never left behind.
class ChildProcessController {
public:
    ChildProcessController(pid_t pid, const std::string& executablePath);
    ~ChildProcessController();
    ChildProcessController(const ChildProcessController&) = delete;
    ChildProcessController& operator=(const ChildProcessController&) = delete;

    // Readable once the process has ended.
    int descriptor() const { return pidfd_.get(); }
    pid_t pid() const { return pid_; }
    bool hasExited() const { return exitCode_.has_value(); }
    void send(int signalNumber) const;

    // Called once the descriptor is readable; throws std::system_error when waitid fails.
    void reap();
    // The exit status, or the number of the signal that ended the process.
    std::int32_t exitCode() const { return exitCode_.value(); }

private:
    pid_t pid_;
    FileDescriptor pidfd_;
    std::optional<std::int32_t> exitCode_;
};

} // namespace pallinor
