// StandardColor: the named colours the screens use for statuses and chart series, with their sRGB values in
// each colour scheme, and the secondary text colour. The values are the familiar system palette, so status
// dots and charts look as users of such tools expect; beside them the background of lists and headers and the hairline
// of dividers and outlines, and the background of text areas. Pure and thread-safe.
//   SRGBColor blue = standardColor(StandardColor::blue, ColorScheme::light);   // 0, 122, 255
#pragma once

#include "app/model/ColorScheme.h"
#include "app/model/SRGBColor.h"

namespace pallinor {

enum class StandardColor {
    blue,
    green,
    orange,
    red,
    pink,
    teal,
    indigo,
    mint,
    brown,
    cyan,
    yellow,
    gray,
    purple,
    secondaryText,
    controlBackground,
    separator,
    textBackground,
};

SRGBColor standardColor(StandardColor color, ColorScheme scheme);

} // namespace pallinor
