/*
 * Runs the demo program inside a detached tmux session and judges the bar by the screen a terminal
 * ends up with, not by the bytes sent. The fixture starts a tmux server of its own for each test
 * and removes it afterwards. The test polls captured screens, first for a running line and then
 * for the finished one, and expects a single progress line each time.
 */
#include "support/ShellOutput.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace TerminalProgress {
namespace {

using pallinor::test::shellOutput;

std::vector<std::string> linesContaining(const std::string& screen, const std::string& text) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < screen.size()) {
        // The last line may lack a newline; find then gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(screen.find('\n', start), screen.size());
        const std::string line = screen.substr(start, end - start);
        if (line.find(text) != std::string::npos) {
            found.push_back(line);
        }
        start = end + 1;
    }
    return found;
}

// The demo in a real terminal (tmux on a private server), read back from the screen as a user would see it.
class ProgressBarTmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side on separate servers.
        server_ = "pallinor-progress-" + std::to_string(getpid());
        const std::string demo = std::string(PALLINOR_PROGRESS_DEMO);
        // An empty configuration file keeps the user's tmux settings out, and -d detaches the
        // session so that no terminal is needed. The 80 columns match the width the demo asks for.
        ASSERT_EQ(
            std::system(("tmux -L " + server_ + " -f /dev/null new-session -d -x 80 -y 10 '" + demo + "'").c_str()), 0);
    }
    void TearDown() override {
        // The server leaves its socket behind when it is killed.
        const std::string socket = shellOutput("tmux -L " + server_ + " display-message -p '#{socket_path}'");
        // The socket path had to be asked for before this, since a killed server cannot answer.
        std::system(("tmux -L " + server_ + " kill-server 2>/dev/null").c_str());
        if (!socket.empty()) {
            // The command's output ends in a newline that is not part of the path.
            unlink(socket.substr(0, socket.find('\n')).c_str());
        }
    }

    std::string screen() const { return shellOutput("tmux -L " + server_ + " capture-pane -p"); }

    // The screen once it shows `text`, or the last screen after ten seconds.
    std::string screenShowing(const std::string& text) const {
        std::string shown;
        for (int attempt = 0; attempt < 200; ++attempt) {
            shown = screen();
            if (shown.find(text) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    }

private:
    std::string server_;
};

TEST_F(ProgressBarTmuxTest, OneLineRedrawnInPlaceThenTheFinishedLine) {
    // Only a running line has " of 20 layers)", while the finished one has "(20 layers)", so the
    // two waits cannot be satisfied by each other's line.
    const std::string running = screenShowing(" of 20 layers)");
    const std::vector<std::string> progress = linesContaining(running, "Unpacking");
    // A bar that failed to redraw in place would leave several such lines on the screen.
    ASSERT_EQ(progress.size(), 1u) << running;
    EXPECT_NE(progress[0].find("% |"), std::string::npos) << progress[0];

    const std::string finished = screenShowing("(20 layers)");
    const std::vector<std::string> done = linesContaining(finished, "Unpacking");
    ASSERT_EQ(done.size(), 1u) << finished;
    // rfind from position 0 matches only at the start of the line.
    EXPECT_EQ(done[0].rfind("Unpacking 100% |", 0), 0u) << done[0];
    // Stops at the bracket because the elapsed time depends on the run.
    EXPECT_NE(done[0].find("| (20 layers) ["), std::string::npos) << done[0];
}

} // namespace
} // namespace TerminalProgress
