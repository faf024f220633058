/*
 * Runs a script with /bin/sh -c on the descriptors a test hands over, behind the interface of a
 * client process. The order is start, then kill or wait, since both use the pid that start stores;
 * wait reaps the shell and turns its status into an exit code. Requests to resize or kill are
 * recorded for the test to read, and kill also signals the shell. The mutex guards the pid, the
 * reaped flag and these records.
 */
#include "ShellClientProcess.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallinor::test {

namespace {

// The posix_spawn family returns the error number instead of setting errno, so the result itself
// goes into the exception.
void checkSpawn(int result, const char* call) {
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), call);
    }
}

} // namespace

ShellClientProcess::ShellClientProcess(std::string script, std::vector<std::optional<FileDescriptor>> stdio)
    : script_(std::move(script))
    , stdio_(std::move(stdio)) {
    // Exactly three entries let start index 0 to 2 whatever the caller passed; the added ones are
    // empty.
    stdio_.resize(3);
}

ShellClientProcess::~ShellClientProcess() {
    const std::lock_guard lock(mutex_);
    // A negative pid signals the whole group, which the shell leads. An unreaped shell is also
    // waited for, so that no zombie stays behind; after wait() has reaped it, only its group may
    // still have members.
    if (pid_ > 0 && !reaped_) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    } else if (pid_ > 0) {
        // What the script left running in the background.
        ::kill(-pid_, SIGKILL);
    }
}

void ShellClientProcess::start(std::stop_token) const {
    posix_spawn_file_actions_t actions;
    checkSpawn(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    for (int target = 0; target < 3; ++target) {
        // A missing stderr shares stdout's descriptor, and whatever is still missing becomes
        // /dev/null: input and output alone put errors on the output, while an empty list puts all
        // three on /dev/null.
        const std::optional<FileDescriptor>* source = &stdio_[static_cast<std::size_t>(target)];
        if (!*source && target == STDERR_FILENO) {
            source = &stdio_[STDOUT_FILENO];
        }
        if (*source) {
            checkSpawn(posix_spawn_file_actions_adddup2(&actions, (*source)->get(), target), "adddup2");
        } else {
            checkSpawn(posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_RDWR, 0), "addopen");
        }
    }
    // File actions run in the order they were added, so this has to follow the dup2 calls. Without
    // it the script could inherit other pipe ends of the test process and hold off their end of
    // file.
    checkSpawn(posix_spawn_file_actions_addclosefrom_np(&actions, 3), "addclosefrom_np");
    posix_spawnattr_t attributes;
    checkSpawn(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals pass to a child, so both are reset here; otherwise a signal sent
    // by kill() might have no effect on the script.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group 0 makes a new group whose id is the child's pid, which the destructor relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string shell = "/bin/sh";
    std::string dashC = "-c";
    char* const argv[] = {shell.data(), dashC.data(), const_cast<char*>(script_.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Checked after the two destroy calls, so they run even when the spawn failed.
    checkSpawn(spawned, "posix_spawn");
    const std::lock_guard lock(mutex_);
    pid_ = pid;
    // The child has its copies; the services close theirs once the process runs.
    stdio_.clear();
}

void ShellClientProcess::resize(Cofferly::TerminalDevice::Size size, std::stop_token) const {
    // Thrown before anything is recorded, so a refused request does not appear in sizes().
    if (failRequests_) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::interrupted, "service gone");
    }
    const std::lock_guard lock(mutex_);
    sizes_.push_back(size);
}

void ShellClientProcess::kill(std::int32_t signal, std::stop_token) const {
    if (failRequests_) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::interrupted, "service gone");
    }
    const std::lock_guard lock(mutex_);
    signals_.push_back(signal);
    ::kill(pid_, signal);
}

std::int32_t ShellClientProcess::wait(std::stop_token) const {
    pid_t pid = -1;
    {
        // The pid is copied so that the blocking waitpid runs without the lock; holding it would
        // stall kill() until the script had ended.
        const std::lock_guard lock(mutex_);
        pid = pid_;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    const std::lock_guard lock(mutex_);
    reaped_ = true;
    // Follows the shell's convention: exit 3 gives 3, and death by SIGKILL (9) gives 128 + 9 =
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ShellClientProcess::started() const {
    const std::lock_guard lock(mutex_);
    return pid_ > 0;
}

std::vector<std::int32_t> ShellClientProcess::signals() const {
    const std::lock_guard lock(mutex_);
    return signals_;
}

std::vector<Cofferly::TerminalDevice::Size> ShellClientProcess::sizes() const {
    const std::lock_guard lock(mutex_);
    return sizes_;
}

// Checks the condition before the deadline, so it is tried at least once even with a limit of
// zero. It runs on the calling thread, and a slow condition is not cut short.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace pallinor::test
