/*
 * Builds the fixed list of places for an executable and picks the first path that exists.
 */
#include "app/state/RuntimeLocations.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace pallinor {

std::vector<std::string> executableCandidates(std::string_view name, std::string_view root) {
    static constexpr std::array<std::string_view, 6> folders{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin",
                                                             "/usr/sbin",         "/sbin"};
    std::vector<std::string> candidates;
    for (const std::string_view folder : folders) {
        // Plain concatenation, as the folders start with a slash: root "/tmp/r" and name "docker"
        // give "/tmp/r/opt/homebrew/bin/docker" first.
        std::string path(root);
        path.append(folder).append("/").append(name);
        candidates.push_back(std::move(path));
    }
    return candidates;
}

bool pathExists(const std::string& path) {
    std::error_code error;
    // With the error code, a failed lookup such as a denied folder counts as absent instead of
    // throwing.
    return !path.empty() && std::filesystem::exists(path, error);
}

std::optional<std::string> firstExistingPath(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (pathExists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace pallinor
