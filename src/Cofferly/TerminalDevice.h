// TerminalDevice: the package's terminal values; Size is a terminal's width and height in cells.
#pragma once

#include <cstdint>

namespace Cofferly {

struct TerminalDevice {
    struct Size {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };
};

} // namespace Cofferly
