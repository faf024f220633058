// RuntimeLocations: where the `container` and `docker` executables are looked for when none is configured, and
// the first of those paths that exists. A candidate exists when anything (a file or a folder) is at the path;
// whether it can be run is not tested. Thread-safe; only existence is asked of the file system.
//   std::optional<std::string> docker = firstExistingPath(executableCandidates("docker"));
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor {

// The six folders in the order they are tried, each under `root` (empty: the real root), joined with `name`.
std::vector<std::string> executableCandidates(std::string_view name, std::string_view root = {});
std::optional<std::string> firstExistingPath(const std::vector<std::string>& candidates);
bool pathExists(const std::string& path);

} // namespace pallinor
