#include "app/process/DetachedProcess.h"

#include "app/process/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <linux/close_range.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace pallinor {
namespace {

// What the two children report on the pipe; each record is written in one piece, far below PIPE_BUF.
struct Report {
    enum Kind : int { started, forkFailed, execFailed } kind;
    int value; // the program's process id, or errno
};

void writeReport(int fd, Report report) {
    // Nothing can be done in a child if this fails; the parent then sees a start without an id.
    [[maybe_unused]] const ssize_t written = write(fd, &report, sizeof report);
}

// Runs in the grandchild between fork and exec: only async-signal-safe calls.
[[noreturn]] void execProgram(char* const* argv, int reportFd) {
    // Ignored signals and a blocked mask would otherwise carry over into the terminal and its shell.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &defaultAction, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execv(argv[0], argv);
    writeReport(reportFd, {Report::execFailed, errno});
    _exit(127);
}

} // namespace

pid_t startDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() != '/') {
        throw std::invalid_argument("startDetached needs the absolute path of the program first");
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    Pipe reports = makePipe(arguments.front());
    const pid_t child = fork();
    if (child < 0) {
        throw std::system_error(errno, std::system_category(), "cannot start " + arguments.front());
    }
    if (child == 0) {
        setsid();
        const pid_t program = fork();
        if (program == 0) {
            execProgram(argv.data(), reports.writeEnd.get());
        }
        writeReport(reports.writeEnd.get(),
                    program < 0 ? Report{Report::forkFailed, errno} : Report{Report::started, program});
        _exit(0);
    }

    reports.writeEnd.reset();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // EOF comes once the intermediate child has exited and the program has exec'd (or failed to).
    pid_t program = -1;
    int failure = 0;
    Report report{};
    while (true) {
        const ssize_t got = read(reports.readEnd.get(), &report, sizeof report);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != static_cast<ssize_t>(sizeof report)) {
            break;
        }
        if (report.kind == Report::started) {
            program = report.value;
        } else {
            failure = report.value;
        }
    }
    if (failure != 0) {
        throw std::system_error(failure, std::system_category(), "cannot start " + arguments.front());
    }
    if (program < 0) {
        throw std::system_error(ECHILD, std::system_category(), "cannot start " + arguments.front());
    }
    return program;
}

} // namespace pallinor
