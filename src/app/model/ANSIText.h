// ANSIText: log text with its terminal escape sequences turned into lines of equally styled runs. Colours,
// bold, italic and underline set by SGR sequences are kept; every other control (cursor moves, window
// titles, carriage returns, bells) is dropped. Parsing never fails; bytes that are not UTF-8 become U+FFFD.
//   ANSIText text = ANSIText::parse("\x1b[31mred\x1b[0m plain\n");
//   text.lines[0].runs[0].style.foreground;   // ANSIColor::indexed(1)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/ANSIColor.h"

namespace pallinor {

struct ANSIText {
    struct Style {
        std::optional<ANSIColor> foreground = std::nullopt; // none: the view's default colour
        std::optional<ANSIColor> background = std::nullopt; // none: no background
        bool isBold = false;
        bool isItalic = false;
        bool isUnderlined = false;
        bool operator==(const Style&) const = default;
    };

    struct Run {
        std::string text;
        Style style;
        bool operator==(const Run&) const = default;
    };

    // As parsed, no run is empty and two neighbouring runs never share a style.
    struct Line {
        std::vector<Run> runs;
        // The runs' texts, concatenated.
        std::string plainText() const;
        bool operator==(const Line&) const = default;
    };

    std::vector<Line> lines; // the parser always gives at least one, possibly empty

    static ANSIText parse(std::string_view text);
};

} // namespace pallinor
