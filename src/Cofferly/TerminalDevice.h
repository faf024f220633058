// TerminalDevice: one terminal behind a descriptor that the caller keeps owning. Opening it reads and keeps the
// terminal's attributes, so reset() brings them back after setraw(). size() asks the window's width and height in
// cells. Failures are the operating system's, thrown as std::system_error (opening a descriptor that is no
// terminal fails). Not thread-safe; one owner at a time.
//   Cofferly::TerminalDevice terminal(STDIN_FILENO);
//   terminal.setraw();
//   ... terminal.size().width ...
//   terminal.reset();
#pragma once

#include <cstdint>

#include <termios.h>

namespace Cofferly {

class TerminalDevice {
public:
    struct Size {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };

    explicit TerminalDevice(int descriptor);

    int descriptor() const { return descriptor_; }
    Size size() const;
    // Raw input (no echo, no line editing, no signals from keys), with output processing kept so that "\n" still
    // starts a new line.
    void setraw();
    // Restores the attributes read when the device was opened.
    void reset();

private:
    int descriptor_;
    termios savedAttributes_{};
};

} // namespace Cofferly
