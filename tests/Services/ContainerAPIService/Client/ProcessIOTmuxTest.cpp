#include "support/ShellOutput.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

namespace ContainerAPIClient {
namespace {

using pallinor::test::shellOutput;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// An attached process in a real terminal (tmux on a private server), typed to and read from the screen as a user
// would: the helper attaches `cat -v` with a terminal and input.
class ProcessIOTmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = "pallinor-procio-" + std::to_string(getpid());
        std::string command = "tmux -L " + server_ + " -f /dev/null new-session -d -x 80 -y 10 \"";
        command.append(PALLINOR_PROCESS_IO_ATTACH).append(" 'echo attached; cat -v'\"");
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override {
        // The server leaves its socket behind when it is killed.
        const std::string socket = shellOutput("tmux -L " + server_ + " display-message -p '#{socket_path}'");
        std::system(("tmux -L " + server_ + " kill-server 2>/dev/null").c_str());
        if (!socket.empty()) {
            unlink(socket.substr(0, socket.find('\n')).c_str());
        }
    }

    void sendKeys(const std::string& keys) const {
        ASSERT_EQ(std::system(("tmux -L " + server_ + " send-keys " + keys).c_str()), 0);
    }

    // The screen once it shows `text`, or the last screen after ten seconds.
    std::string screenShowing(const std::string& text) const {
        std::string shown;
        for (int attempt = 0; attempt < 200; ++attempt) {
            shown = shellOutput("tmux -L " + server_ + " capture-pane -p");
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

TEST_F(ProcessIOTmuxTest, KeysTypedComeBackFromTheProcessUnedited) {
    ASSERT_NE(screenShowing("attached").find("attached"), std::string::npos);
    sendKeys("hello Enter");
    // Raw: Enter reaches the process as a carriage return (cat -v shows it as ^M), and the terminal echoes nothing
    // itself, so the word is on the screen once.
    const std::string screen = screenShowing("hello^M");
    EXPECT_NE(screen.find("hello^M"), std::string::npos) << screen;
    EXPECT_EQ(occurrences(screen, "hello"), 1u) << screen;
}

} // namespace
} // namespace ContainerAPIClient
