// run-in-own-group: runs one test command and, once it has ended however it ended, ends every process it left.
// CTest starts every test case through it, so a fake daemon, stub server or shell that a crashed or failed test
// started can neither outlive the case nor keep CTest's output pipe open (CTest waits for that pipe to close).
// The command runs in a process group of its own; this program is its child subreaper, so helpers that moved to
// a group of their own (the command runner's children do) come back to it when their parent goes, and are ended too.
// The command's exit status is passed on as it is; a command ended by a signal ends this program by the same one.
// The command gets a cache folder of its own ($XDG_CACHE_HOME), removed after it: the log files a case writes there
// neither mix with those of the cases beside it nor rotate away the user's own.
//   run-in-own-group build/tests/app/state/state_tests --gtest_filter='AppStateLifecycleTest.*'
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

// Kills the children of this process that are still there, read from /proc; false when there are none.
bool killChildren() {
    bool found = false;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    const long self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0) {
            continue;
        }
        FILE* stat = std::fopen(("/proc/" + std::string(entry->d_name) + "/stat").c_str(), "r");
        if (stat == nullptr) {
            continue;
        }
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // The command name in parentheses may hold spaces; the parent's pid is the second field after it.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            found = true;
        }
    }
    ::closedir(proc);
    return found;
}

// Ends and reaps every descendant that is left, the orphans that reach this subreaper as their parents go included.
void endEverythingLeft(pid_t group) {
    ::kill(-group, SIGKILL);
    for (;;) {
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        // Most cases leave nothing: then there is no child at all, and /proc need not be read.
        if (reaped < 0 && errno == ECHILD) {
            return;
        }
        if (!killChildren()) {
            return;
        }
        ::waitpid(-1, nullptr, 0);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: run-in-own-group COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string cache =
        std::string(temporary != nullptr && *temporary != 0 ? temporary : "/tmp") + "/pallinor-case-cache.XXXXXX";
    if (::mkdtemp(cache.data()) == nullptr) {
        std::perror("run-in-own-group: mkdtemp");
        return 2;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t command = ::fork();
    if (command < 0) {
        std::perror("run-in-own-group: fork");
        return 2;
    }
    if (command == 0) {
        ::setpgid(0, 0);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    // Set on both sides, so the group exists whichever of the two runs first.
    ::setpgid(command, command);
    int status = 0;
    while (::waitpid(command, &status, 0) < 0 && errno == EINTR) {
    }
    endEverythingLeft(command);
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
