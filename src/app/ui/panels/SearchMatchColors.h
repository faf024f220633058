// SearchMatchColors: the colours of a search match in shown text: black on yellow, or with increased contrast
// black on white in the dark scheme and white on black in the light one. Pure.
//   const SearchMatchColors colors = searchMatchColors(true, ColorScheme::dark);   // white, black
#pragma once

#include "app/model/ColorScheme.h"

#include <QColor>

namespace pallinor {

struct SearchMatchColors {
    QColor background;
    QColor foreground;
};

SearchMatchColors searchMatchColors(bool increaseContrast, ColorScheme scheme);

} // namespace pallinor
