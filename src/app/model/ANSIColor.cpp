/*
 * Resolves a terminal colour to red, green and blue: a direct colour is returned as it stands, and
 * an index goes through a table that is part stored and part computed. The sRGB form is built from
 * the same result.
 */
#include "app/model/ANSIColor.h"

#include <algorithm>
#include <array>

namespace pallinor {
namespace {

constexpr std::array<ANSIColor::RGB, 16> namedColors{{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

constexpr std::array<int, 6> cubeLevels{0, 95, 135, 175, 215, 255};

ANSIColor::RGB tableEntry(int index) {
    // Clamping first keeps the array lookups below in range.
    index = std::clamp(index, 0, 255);
    if (index < 16) {
        return namedColors[static_cast<std::size_t>(index)];
    }
    if (index < 232) {
        // Base-6 digits, red first: index 110 gives k = 94, digits 2, 3 and 4, and so 135, 175,
        // 215.
        const int k = index - 16;
        return {cubeLevels[static_cast<std::size_t>(k / 36)], cubeLevels[static_cast<std::size_t>((k / 6) % 6)],
                cubeLevels[static_cast<std::size_t>(k % 6)]};
    }
    // Runs from 8 at index 232 to 238 at index 255.
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
}

} // namespace

ANSIColor::RGB ANSIColor::components() const {
    if (const auto* entry = std::get_if<Indexed>(&value)) {
        return tableEntry(entry->index);
    }
    return std::get<RGB>(value);
}

SRGBColor ANSIColor::srgb() const {
    const RGB c = components();
    return SRGBColor::fromBytes(c.red, c.green, c.blue);
}

} // namespace pallinor
