/*
 * Converts the appearance to its stored text and back, both from the one switch, so the two
 * directions cannot drift apart.
 */
#include "app/state/AppAppearance.h"

namespace pallinor {

std::string_view rawValue(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system:
        return "system";
    case AppAppearance::light:
        return "light";
    case AppAppearance::dark:
        return "dark";
    }
    return "system";
}

// Compares exact text: "Dark" or "dark " gives nullopt.
std::optional<AppAppearance> appAppearanceFromRawValue(std::string_view text) {
    for (const AppAppearance appearance : allAppAppearances) {
        if (rawValue(appearance) == text) {
            return appearance;
        }
    }
    return std::nullopt;
}

} // namespace pallinor
