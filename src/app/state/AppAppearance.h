// AppAppearance: the colour scheme the user picks for the application: follow the system, or force light or
// dark. Stored as its raw value under "appAppearance"; any other text reads as system. Pure and thread-safe.
//   appAppearanceFromRawValue("dark");   // AppAppearance::dark
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pallinor {

enum class AppAppearance { system, light, dark };

inline constexpr std::array<AppAppearance, 3> allAppAppearances{AppAppearance::system, AppAppearance::light,
                                                                AppAppearance::dark};

std::string_view rawValue(AppAppearance appearance);
// Only the exact raw text of a case gives it.
std::optional<AppAppearance> appAppearanceFromRawValue(std::string_view text);

} // namespace pallinor
