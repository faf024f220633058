// SRGBColor: a colour in the sRGB colour space, each component and the opacity from 0 to 1. The core hands
// colours to the screens in this form, and the ui layer turns them into its own colour type.
//   SRGBColor red{0.72, 0, 0};
//   SRGBColor faint = red.withOpacity(0.5);   // alpha 0.5
#pragma once

namespace pallinor {

struct SRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Components given as 0 to 255, fully opaque.
    static constexpr SRGBColor fromBytes(int red, int green, int blue) {
        return {red / 255.0, green / 255.0, blue / 255.0, 1};
    }
    static constexpr SRGBColor transparent() { return {0, 0, 0, 0}; }

    // The same colour with its opacity multiplied by `opacity`.
    constexpr SRGBColor withOpacity(double opacity) const { return {red, green, blue, alpha * opacity}; }

    bool operator==(const SRGBColor&) const = default;
};

} // namespace pallinor
