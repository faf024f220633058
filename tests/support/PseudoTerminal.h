// PseudoTerminal: a real pty pair for tests of terminal output: the program under test writes to (or asks about)
// `terminal()`, the test reads what arrived at the other end. The window is `columns` wide and 24 rows high; the
// terminal side is raw, output processing included, so the bytes read are exactly the bytes written.
//   PseudoTerminal pty(80);
//   ::write(pty.terminal(), "hi", 2);
//   EXPECT_EQ(pty.readAvailable(), "hi");
#pragma once

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pallinor::test {

class PseudoTerminal {
public:
    explicit PseudoTerminal(unsigned short columns) {
        winsize window{};
        window.ws_col = columns;
        window.ws_row = 24;
        if (openpty(&controller_, &terminal_, nullptr, nullptr, &window) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        termios attributes{};
        tcgetattr(terminal_, &attributes);
        cfmakeraw(&attributes);
        tcsetattr(terminal_, TCSANOW, &attributes);
    }
    ~PseudoTerminal() {
        ::close(terminal_);
        ::close(controller_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int terminal() const { return terminal_; }

    // Everything written so far: reads until nothing more arrives for a moment (the pty hands bytes over on its
    // own schedule, so a write that has returned may not be readable at once).
    std::string readAvailable() const {
        std::string text;
        pollfd ready{controller_, POLLIN, 0};
        while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t count = ::read(controller_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    int controller_ = -1;
    int terminal_ = -1;
};

} // namespace pallinor::test
