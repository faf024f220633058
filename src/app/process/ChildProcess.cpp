#include "app/process/ChildProcess.h"

#include "app/process/CLIProcessRunner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace pallinor {
namespace {

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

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

} // namespace

int pollTimeoutMilliseconds(std::initializer_list<std::optional<std::chrono::steady_clock::time_point>> duePoints,
                            std::chrono::steady_clock::time_point now) {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const auto& due : duePoints) {
        if (due && (!next || *due < *next)) {
            next = due;
        }
    }
    if (!next) {
        return -1;
    }
    if (*next <= now) {
        return 0;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX));
}

void FileDescriptor::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Pipe makePipe(const std::string& path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw CLIProcessLaunchError(errno, path);
    }
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

void widenPipe(const Pipe& pipe) {
    // The kernel may refuse (a user over the pipe quota); the default capacity still works.
    ::fcntl(pipe.readEnd.get(), F_SETPIPE_SZ, childPipeCapacity);
}

void setNonBlocking(const FileDescriptor& fd) {
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

// A write to a child that has closed its input must fail with EPIPE instead of killing us. A closed descriptor 0-2
// (CI may start us without a standard input) must not be taken by one of our pipes, which a child inheriting our
// standard input would then read from.
void prepareProcessForChildren() {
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

ChildStrings::ChildStrings(const std::string& executablePath, const std::vector<std::string>& arguments,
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

char* const* ChildStrings::envp() {
    return variablePointers_ ? variablePointers_->data() : environ;
}

pid_t spawnChild(const std::string& executablePath, ChildStrings& strings, const Pipe& output, const Pipe& error,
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

ChildProcessController::ChildProcessController(pid_t pid, const std::string& executablePath)
    : pid_(pid)
    , pidfd_(::pidfd_open(pid, 0)) {
    if (!pidfd_.isOpen()) {
        const int errorNumber = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw CLIProcessLaunchError(errorNumber, executablePath);
    }
}

ChildProcessController::~ChildProcessController() {
    if (!exitCode_) {
        send(SIGKILL);
        siginfo_t info{};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0 && errno == EINTR) {
        }
    }
}

void ChildProcessController::send(int signalNumber) const {
    ::pidfd_send_signal(pidfd_.get(), signalNumber, nullptr, 0);
}

void ChildProcessController::reap() {
    siginfo_t info{};
    int status;
    do {
        status = ::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        throw std::system_error(errno, std::generic_category(), "waitid");
    }
    exitCode_ = info.si_status;
}

} // namespace pallinor
