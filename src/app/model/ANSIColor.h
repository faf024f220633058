// ANSIColor: a colour that a terminal escape sequence selects, either an index into the 256-colour table
// (16 named colours, a 6x6x6 cube, a grey ramp) or direct red, green and blue values from 0 to 255.
// A plain value; components() resolves it through the table.
//   ANSIColor red = ANSIColor::indexed(196);
//   ANSIColor::RGB rgb = red.components();   // 255, 0, 0
#pragma once

#include <variant>

#include "app/model/SRGBColor.h"

namespace pallinor {

struct ANSIColor {
    struct Indexed {
        int index = 0;
        bool operator==(const Indexed&) const = default;
    };
    struct RGB {
        int red = 0;
        int green = 0;
        int blue = 0;
        bool operator==(const RGB&) const = default;
    };

    std::variant<Indexed, RGB> value;

    static ANSIColor indexed(int index) { return {Indexed{index}}; }
    static ANSIColor rgb(int red, int green, int blue) { return {RGB{red, green, blue}}; }

    // The colour's components from 0 to 255. An index outside the table is held to its nearest end.
    RGB components() const;
    SRGBColor srgb() const;

    bool operator==(const ANSIColor&) const = default;
};

} // namespace pallinor
