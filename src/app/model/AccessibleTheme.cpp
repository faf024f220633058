/*
 * Derives each colour from the theme's four stored fields. The source is consulted only while a
 * theme is built, so the other methods depend on nothing but those fields and their arguments, and
 * a changed option shows only in a new theme.
 */
#include "app/model/AccessibleTheme.h"

#include "app/model/StandardColor.h"

namespace pallinor {

AccessibleTheme AccessibleTheme::current(const AccessibilityDisplayOptionsSource& source, ColorScheme scheme) {
    // One read supplies all three flags, so they belong to the same moment; reduceMotion is not
    // carried into the theme.
    const AccessibilityDisplayOptions options = source.read();
    return {scheme, options.increaseContrast, options.differentiateWithoutColor, options.reduceTransparency};
}

std::vector<SRGBColor> AccessibleTheme::chartPalette() const {
    using enum StandardColor;
    // With increase contrast, fewer series colours that stay far apart.
    const std::vector<StandardColor> names =
        increaseContrast
            ? std::vector<StandardColor>{blue, orange, purple, green, red, cyan, pink, indigo}
            : std::vector<StandardColor>{blue, green, orange, red, pink, teal, indigo, mint, brown, cyan, yellow, gray};
    std::vector<SRGBColor> palette;
    palette.reserve(names.size());
    for (const StandardColor name : names) {
        palette.push_back(standardColor(name, colorScheme));
    }
    return palette;
}

SRGBColor AccessibleTheme::statusColor(AccessibleStatus status) const {
    const bool light = colorScheme == ColorScheme::light;
    switch (status) {
    case AccessibleStatus::running:
    case AccessibleStatus::success:
        // Only the light scheme swaps in a darker green for contrast; the dark scheme keeps the
        // standard one.
        return increaseContrast && light ? SRGBColor{0, 0.40, 0.13} : standardColor(StandardColor::green, colorScheme);
    case AccessibleStatus::warning:
        return increaseContrast && light ? SRGBColor{0.64, 0.32, 0} : standardColor(StandardColor::orange, colorScheme);
    case AccessibleStatus::unavailable:
        if (!increaseContrast) {
            return standardColor(StandardColor::red, colorScheme);
        }
        // Unlike green and orange, red has a contrast variant for both schemes.
        return light ? SRGBColor{0.72, 0, 0} : SRGBColor{1, 0.36, 0.32};
    case AccessibleStatus::unknown:
        break;
    }
    return standardColor(StandardColor::secondaryText, colorScheme);
}

SelectionDecoration AccessibleTheme::selectionDecoration(bool isSelected, SRGBColor accent, SRGBColor baseColor) const {
    // Reduce transparency alone does not mark a row: a selected row then gets the 0.34 background
    // but no outline or bar.
    const bool marked = isSelected && (increaseContrast || differentiateWithoutColor);
    SelectionDecoration decoration;
    decoration.background =
        isSelected ? accent.withOpacity(increaseContrast || reduceTransparency ? 0.34 : 0.18) : baseColor;
    decoration.outlineColor = marked ? accent : SRGBColor::transparent();
    // The width ignores selection, so an unselected row under increase contrast has width 2 with a
    // transparent outline.
    decoration.outlineWidth = increaseContrast ? 2 : differentiateWithoutColor ? 1.5 : 0;
    decoration.showsEdgeBar = marked;
    return decoration;
}

} // namespace pallinor
