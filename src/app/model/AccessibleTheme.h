// AccessibleTheme: the colours of statuses, chart series and selected list rows, chosen from the window's colour
// scheme and the system's accessibility display options. A plain value built afresh whenever the scheme or
// an option changes; the screens read colours from it and never pick their own. Pure and thread-safe.
//   AccessibleTheme theme = AccessibleTheme::current(options, ColorScheme::dark);
//   SRGBColor dot = theme.statusColor(AccessibleStatus::running);
//   SRGBColor series = theme.chartPalette()[n % theme.chartPalette().size()];
#pragma once

#include <vector>

#include "app/model/AccessibilityDisplayOptions.h"
#include "app/model/ColorScheme.h"
#include "app/model/SRGBColor.h"

namespace pallinor {

// The five kinds of status a screen colours, in their fixed order; a failure is painted as unavailable.
enum class AccessibleStatus {
    running,     // a runtime or service that is running or ready
    success,     // a setting that is configured, a step that is done
    warning,     // paused, not configured, needs attention, still open
    unavailable, // unregistered, unreachable, failed its health check, missing
    unknown,     // any other state
};

// How one list row is painted: the background filling the row, then an outline of the row's rectangle and,
// when `showsEdgeBar`, a bar of `edgeBarWidth` points filled with the accent colour at the leading edge.
struct SelectionDecoration {
    static constexpr double edgeBarWidth = 4;

    SRGBColor background;
    SRGBColor outlineColor;
    double outlineWidth = 0;
    bool showsEdgeBar = false;
    bool operator==(const SelectionDecoration&) const = default;
};

struct AccessibleTheme {
    ColorScheme colorScheme = ColorScheme::light;
    bool increaseContrast = false;
    bool differentiateWithoutColor = false;
    bool reduceTransparency = false;

    // The theme for a window of `scheme`, with the options as `source` reports them now. Without a window
    // to ask, the light scheme.
    static AccessibleTheme current(const AccessibilityDisplayOptionsSource& source,
                                   ColorScheme scheme = ColorScheme::light);

    // Series colours in order; the n-th series takes the colour at n modulo the size.
    std::vector<SRGBColor> chartPalette() const;
    SRGBColor statusColor(AccessibleStatus status) const;
    // `accent` is the user's accent colour, `baseColor` the row's background when it is not selected.
    SelectionDecoration selectionDecoration(bool isSelected, SRGBColor accent, SRGBColor baseColor) const;
};

} // namespace pallinor
