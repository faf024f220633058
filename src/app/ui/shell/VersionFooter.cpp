/*
 * Composes the version line from two optional strings. The build's constants are C strings, so
 * applicationVersionFooterText first passes them through unlessEmpty, which makes an empty one
 * count as absent.
 */
#include "app/ui/shell/VersionFooter.h"

#include "app/ui/shell/ApplicationVersion.h"

namespace pallinor {

namespace {

std::optional<std::string> unlessEmpty(const char* text) {
    return *text == '\0' ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

std::optional<std::string> versionFooterText(const std::optional<std::string>& shortVersion,
                                             const std::optional<std::string>& buildNumber) {
    if (!shortVersion) {
        return std::nullopt;
    }
    // A build number equal to the short version adds nothing: "1.4" with "1.4" gives "Version
    // 1.4".
    if (!buildNumber || *buildNumber == *shortVersion) {
        return "Version " + *shortVersion;
    }
    return "Version " + *shortVersion + " (" + *buildNumber + ")";
}

std::optional<std::string> applicationVersionFooterText() {
    return versionFooterText(unlessEmpty(applicationShortVersion), unlessEmpty(applicationBuildNumber));
}

} // namespace pallinor
