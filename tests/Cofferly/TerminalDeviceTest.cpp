#include "Cofferly/TerminalDevice.h"

#include "support/PseudoTerminal.h"

#include <system_error>

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

TEST(TerminalDeviceTest, ReadsTheWindowSizeOfARealTerminal) {
    const pallinor::test::PseudoTerminal pty(80);
    const TerminalDevice::Size size = TerminalDevice(pty.terminal()).size();
    EXPECT_EQ(size.width, 80);
    EXPECT_EQ(size.height, 24);
}

TEST(TerminalDeviceTest, RawModeKeepsOutputProcessingAndResetRestoresTheOpeningAttributes) {
    const pallinor::test::PseudoTerminal pty(80);
    termios cooked{};
    tcgetattr(pty.terminal(), &cooked);
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(pty.terminal(), TCSANOW, &cooked);

    TerminalDevice terminal(pty.terminal());
    terminal.setraw();
    termios attributes{};
    tcgetattr(pty.terminal(), &attributes);
    EXPECT_EQ(attributes.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_NE(attributes.c_oflag & OPOST, 0u);

    terminal.reset();
    tcgetattr(pty.terminal(), &attributes);
    EXPECT_EQ(attributes.c_lflag & (ECHO | ICANON | ISIG), ECHO | ICANON | ISIG);
    EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
}

TEST(TerminalDeviceTest, ADescriptorThatIsNoTerminalFailsWithTheSystemError) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    try {
        TerminalDevice device(pipeEnds[1]);
        ADD_FAILURE() << "a pipe opened as a terminal";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOTTY);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

} // namespace
} // namespace Cofferly
