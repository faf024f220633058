// VersionFooter: the About sheet's version line from the program's short version and build number, both from
// the build (the CMake project version and the cache variable PALLINOR_BUILD_NUMBER). Pure.
//   versionFooterText("1.4", "27");            // "Version 1.4 (27)"
//   versionFooterText("1.4", std::nullopt);    // "Version 1.4"
#pragma once

#include <optional>
#include <string>

namespace pallinor {

// Nothing without a short version; the build number is left out when it is missing or the same.
std::optional<std::string> versionFooterText(const std::optional<std::string>& shortVersion,
                                             const std::optional<std::string>& buildNumber);
// The line of this program.
std::optional<std::string> applicationVersionFooterText();

} // namespace pallinor
