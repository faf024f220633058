/*
 * Keeps a command responsive to SIGTERM while it sleeps or runs a child process. The handler only
 * sets a flag; the sleep, the child wait and the capture loop look at it, pass the signal on to a
 * running child and finish through endOnTermination(). watchTermination() must come first, as it
 * installs both the handler and the exit hook that deletes the pid file.
 */
#include "FakeHost.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fakecontainer {

namespace {

volatile std::sig_atomic_t terminated = 0;
std::filesystem::path pidFile;

void onTerm(int) {
    terminated = 1;
}

// Does nothing while pidFile is empty, that is, until registerLongRunning() has run.
void removePidFile() {
    if (!pidFile.empty()) {
        std::error_code ignored;
        std::filesystem::remove(pidFile, ignored);
    }
}

pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& directory, int outFd, int errFd) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        if (outFd >= 0) {
            dup2(outFd, 1);
        }
        if (errFd >= 0) {
            dup2(errFd, 2);
        }
        if (chdir(directory.c_str()) != 0) {
            // _exit skips the atexit hook, which the forked child inherited and which would delete
            // the parent's pid file. The same holds for the 127 after a failed execvp.
            _exit(126);
        }
        std::vector<char*> words;
        for (const std::string& word : argv) {
            words.push_back(const_cast<char*>(word.c_str()));
        }
        words.push_back(nullptr);
        execvp(words[0], words.data());
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    // Polled rather than blocked in waitpid: a SIGTERM that came before the fork, or while the child still had
    // our handler, would otherwise be lost and leave the child running after we are gone.
    int status = 0;
    while (true) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            return 1;
        }
        if (terminated) {
            // Sent again on each 10 ms round until the child is gone, so one that arrives too
            // early does no harm.
            kill(child, SIGTERM);
        }
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    // Termination outranks the child's own status: even a child that exited with 0 leads to death
    // by SIGTERM here.
    if (terminated) {
        endOnTermination();
    }
    // Shell convention: exit code 3 stays 3, while a child killed by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

void watchTermination() {
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a waiting call returns so the flag is seen
    sigaction(SIGTERM, &action, nullptr);
    std::atexit(removePidFile);
}

bool terminationRequested() {
    return terminated != 0;
}

void endOnTermination() {
    // Death by signal runs no atexit hooks, so the file has to go first.
    removePidFile();
    signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
    _exit(143);
}

void sleepMilliseconds(long milliseconds) {
    // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep wants the second part below one second.
    timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR && !terminated) {
    }
    if (terminated) {
        endOnTermination();
    }
}

void registerLongRunning(const std::filesystem::path& stateDirectory) {
    std::filesystem::create_directories(stateDirectory / "pids");
    pidFile = stateDirectory / "pids" / std::to_string(getpid());
    std::FILE* file = std::fopen(pidFile.c_str(), "w");
    if (file != nullptr) {
        std::fclose(file);
    }
}

int runPassingThrough(const std::vector<std::string>& argv, const std::filesystem::path& directory) {
    return waitFor(spawn(argv, directory, -1, -1));
}

Captured runCapturing(const std::vector<std::string>& argv, const std::filesystem::path& directory) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        return {"", "fake container: pipe failed\n", 1};
    }
    const pid_t child = spawn(argv, directory, out[1], err[1]);
    // The parent's write ends must be closed, or the reads below would not see end of file after
    // the child exits.
    close(out[1]);
    close(err[1]);
    Captured captured;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int openCount = 2;
    char buffer[65536];
    // Both pipes are drained together, since a child blocked on a full stderr pipe would stall a
    // reader waiting on stdout alone.
    while (openCount > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR && terminated) {
                kill(child, SIGTERM);
            }
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
                if (count <= 0) {
                    close(fds[i].fd);
                    // poll skips negative descriptors, so the finished stream drops out while the
                    // other goes on.
                    fds[i].fd = -1;
                    --openCount;
                } else {
                    (i == 0 ? captured.out : captured.err).append(buffer, static_cast<std::size_t>(count));
                }
            }
        }
    }
    captured.status = waitFor(child);
    return captured;
}

} // namespace fakecontainer
