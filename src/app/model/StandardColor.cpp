#include "app/model/StandardColor.h"

namespace pallinor {

SRGBColor standardColor(StandardColor color, ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    switch (color) {
    case StandardColor::blue:
        return dark ? SRGBColor::fromBytes(10, 132, 255) : SRGBColor::fromBytes(0, 122, 255);
    case StandardColor::green:
        return dark ? SRGBColor::fromBytes(48, 209, 88) : SRGBColor::fromBytes(52, 199, 89);
    case StandardColor::orange:
        return dark ? SRGBColor::fromBytes(255, 159, 10) : SRGBColor::fromBytes(255, 149, 0);
    case StandardColor::red:
        return dark ? SRGBColor::fromBytes(255, 69, 58) : SRGBColor::fromBytes(255, 59, 48);
    case StandardColor::pink:
        return dark ? SRGBColor::fromBytes(255, 55, 95) : SRGBColor::fromBytes(255, 45, 85);
    case StandardColor::teal:
        return dark ? SRGBColor::fromBytes(64, 200, 224) : SRGBColor::fromBytes(48, 176, 199);
    case StandardColor::indigo:
        return dark ? SRGBColor::fromBytes(94, 92, 230) : SRGBColor::fromBytes(88, 86, 214);
    case StandardColor::mint:
        return dark ? SRGBColor::fromBytes(99, 230, 226) : SRGBColor::fromBytes(0, 199, 190);
    case StandardColor::brown:
        return dark ? SRGBColor::fromBytes(172, 142, 104) : SRGBColor::fromBytes(162, 132, 94);
    case StandardColor::cyan:
        return dark ? SRGBColor::fromBytes(100, 210, 255) : SRGBColor::fromBytes(50, 173, 230);
    case StandardColor::yellow:
        return dark ? SRGBColor::fromBytes(255, 214, 10) : SRGBColor::fromBytes(255, 204, 0);
    case StandardColor::gray:
        return SRGBColor::fromBytes(142, 142, 147);
    case StandardColor::purple:
        return dark ? SRGBColor::fromBytes(191, 90, 242) : SRGBColor::fromBytes(175, 82, 222);
    case StandardColor::secondaryText:
        // Text colour at reduced opacity, so it reads as secondary on any background of the scheme, yet keeps
        // 4.5:1 (AA) on the window and the control background of both schemes.
        return dark ? SRGBColor{1, 1, 1, 0.6} : SRGBColor{0, 0, 0, 0.6};
    case StandardColor::controlBackground:
        return dark ? SRGBColor::fromBytes(30, 30, 30) : SRGBColor::fromBytes(255, 255, 255);
    case StandardColor::separator:
        // A faint hairline of the text colour, visible on the window and on the control background alike.
        return dark ? SRGBColor{1, 1, 1, 0.1} : SRGBColor{0, 0, 0, 0.1};
    case StandardColor::textBackground:
        return dark ? SRGBColor::fromBytes(30, 30, 30) : SRGBColor::fromBytes(255, 255, 255);
    }
    return SRGBColor::fromBytes(142, 142, 147);
}

} // namespace pallinor
