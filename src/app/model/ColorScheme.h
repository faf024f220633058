// ColorScheme: whether a window is drawn light or dark; colours that the core picks depend on it.
//   SRGBColor green = standardColor(StandardColor::green, ColorScheme::dark);
#pragma once

namespace pallinor {

enum class ColorScheme { light, dark };

} // namespace pallinor
