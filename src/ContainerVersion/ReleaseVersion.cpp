/*
 * Builds the version line from the bundle's property list and the texts compiled in. Each source
 * may be missing, so every lookup has a fallback and the line can always be formed.
 */
#include "ContainerVersion/ReleaseVersion.h"

#include "ContainerVersion/Bundle.h"
#include "ContainerVersion/CommandLine.h"
#include "ContainerVersion/ContainerVersion.h"

#include <map>

namespace ContainerVersion::ReleaseVersion {

std::string version() {
    if (const std::optional<Bundle> bundle = Bundle::appBundle(CommandLine::executablePath())) {
        // A bundle without this key falls through to the compiled release; an empty string in the
        // list still counts as found.
        if (std::optional<std::string> shortVersion = bundle->infoString("CFBundleShortVersionString")) {
            return std::move(*shortVersion);
        }
    }
    const char* release = get_release_version();
    return release != nullptr ? release : "0.0.0";
}

std::string buildType() {
    return "release";
}

std::optional<std::string> gitCommit() {
    // Tested before a string is built, since making one from a null pointer is undefined.
    const char* commit = get_git_commit();
    return commit != nullptr ? std::optional<std::string>(commit) : std::nullopt;
}

std::string singleLine(const std::string& appName) {
    const std::map<std::string, std::string> details{
        {"build", buildType()},
        {"commit", gitCommit().value_or("unspecified").substr(0, 7)},
    };
    // No key is a prefix of another, so the map's key order is the sorted order of the "key: value" texts.
    std::string joined;
    for (const auto& [key, value] : details) {
        joined += (joined.empty() ? "" : ", ") + key + ": " + value;
    }
    return appName + " version " + version() + " (" + joined + ")";
}

} // namespace ContainerVersion::ReleaseVersion
