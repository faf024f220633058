/*
 * The attributes are read once, at construction, and both mode changes start from that saved copy,
 * so setraw() may be repeated and one reset() still undoes it. The descriptor is only used here,
 * never closed.
 */
#include "Cofferly/TerminalDevice.h"

#include "Cofferly/ThrowErrno.h"

#include <cerrno>
#include <system_error>

#include <sys/ioctl.h>

namespace Cofferly {

TerminalDevice::TerminalDevice(int descriptor)
    : descriptor_(descriptor) {
    if (tcgetattr(descriptor_, &savedAttributes_) != 0) {
        throwErrno("tcgetattr");
    }
}

TerminalDevice::Size TerminalDevice::size() const {
    winsize window{};
    if (ioctl(descriptor_, TIOCGWINSZ, &window) != 0) {
        throwErrno("ioctl(TIOCGWINSZ)");
    }
    return {window.ws_col, window.ws_row};
}

void TerminalDevice::setraw() {
    termios attributes = savedAttributes_;
    cfmakeraw(&attributes);
    // This has to follow cfmakeraw, which clears OPOST along with the input flags; set any
    // earlier, the flag would be lost.
    attributes.c_oflag |= OPOST;
    if (tcsetattr(descriptor_, TCSANOW, &attributes) != 0) {
        throwErrno("tcsetattr");
    }
}

void TerminalDevice::reset() {
    if (tcsetattr(descriptor_, TCSANOW, &savedAttributes_) != 0) {
        throwErrno("tcsetattr");
    }
}

} // namespace Cofferly
