// Opens a real terminal window: a private Xvfb, xterm found on PATH, and a command that proves it ran there.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/terminal/TerminalLauncher.h"
#include "support/TemporaryDirectory.h"

// POSIX leaves this declaration to the program. startXvfb passes it to posix_spawn so that Xvfb
// gets this process's environment.
extern char** environ;

namespace pallinor {
namespace {

namespace fs = std::filesystem;

// A process that is gone has no stat file, so the read fails and the answer is false. The search
// runs from the right because the name may itself contain a parenthesis. In "42 (xterm) S 1" the
// last one is at index 9 and the state letter at 11.
bool processExists(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // A zombie has ended; its state letter follows the parenthesised command name.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Gives an empty string when the process is gone, which matches no name.
std::string commandName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class TerminalWindowTest : public test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with processes that were not started and variables that were not saved.
        ASSERT_TRUE(fs::exists("/usr/bin/Xvfb")) << "Xvfb is missing: run scripts/install-deps";
        ASSERT_TRUE(fs::exists("/usr/bin/xterm")) << "xterm is missing: run scripts/install-deps";
        saveVariable("PATH");
        saveVariable("DISPLAY");
        startXvfb();
    }

    void TearDown() override {
        // The name is checked as well because the system may have given the number to another
        // process after xterm ended.
        if (xterm_ > 0 && processExists(xterm_) && commandName(xterm_) == "xterm") {
            kill(xterm_, SIGTERM);
        }
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            // Xvfb is a direct child, so it stays a zombie until it is waited for.
            waitpid(xvfb_, nullptr, 0);
        }
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Xvfb picks a free display itself and writes its number to the descriptor it is given.
    void startXvfb() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3",   "-screen", "0",
                              "640x480x24",    "-nolisten",  "tcp", nullptr};
        const int spawned = posix_spawn(&xvfb_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end; otherwise the read below would never see the
        // end of the pipe if Xvfb died without reporting.
        close(fds[1]);
        ASSERT_EQ(spawned, 0) << "cannot start Xvfb";
        std::string display;
        char c = 0;
        // Blocks until Xvfb reports, so this is also the wait for its start. If the pipe closes
        // first, read returns 0 and display may still be empty.
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            display.push_back(c);
        }
        close(fds[0]);
        ASSERT_FALSE(display.empty()) << "Xvfb did not report its display";
        setenv("DISPLAY", (":" + display).c_str(), 1);
    }

    void saveVariable(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // Keeps unset apart from empty, so TearDown can remove a DISPLAY that was not there
        // before.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    // -1 means not started. TearDown tests for a positive number because kill with -1 signals
    // every process it may reach.
    pid_t xvfb_ = -1;
    pid_t xterm_ = -1;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TerminalWindowTest, XtermWindowRunsTheCommand) {
    // Only xterm and bash on PATH, so the launcher cannot pick another emulator of this machine.
    const fs::path bin = tempPath() / "bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/xterm", bin / "xterm");
    fs::create_symlink("/bin/bash", bin / "bash");
    setenv("PATH", bin.c_str(), 1);

    // The quotes travel through bash -c; the shell's parent is the xterm that shows it.
    const fs::path marker = tempPath() / "it's here";
    const std::string quoted = "'" + tempPath().string() + "/it'\\''s here'";
    // The number goes to a .part file that is then renamed, so the marker never shows up half
    // written. command -p finds mv on the system's default path, as PATH holds only xterm and
    // bash.
    TerminalAppLauncher().launch("echo \"$PPID\" > " + quoted + ".part && builtin cd / && command -p mv " + quoted +
                                 ".part " + quoted);

    for (int attempt = 0; attempt < 3000 && !fs::exists(marker); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(marker)) << "the terminal window did not run the command";
    // Stored in the fixture so that TearDown can end xterm if a later check fails.
    xterm_ = std::stoi(test::readFile(marker));
    EXPECT_EQ(commandName(xterm_), "xterm");

    ASSERT_EQ(kill(xterm_, SIGTERM), 0);
    // Waits up to about 10 seconds. A zombie counts as ended, so it does not matter whether anyone
    // has collected xterm yet.
    for (int attempt = 0; attempt < 1000 && processExists(xterm_); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(processExists(xterm_)) << "xterm did not end";
}

} // namespace
} // namespace pallinor
