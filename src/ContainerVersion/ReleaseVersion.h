// ReleaseVersion: the version of the running container tool and the one line its "version" commands print.
// The version is the enclosing application bundle's short version, else the release getter's text. Reads the
// bundle on every call; thread-safe; never fails.
//   ReleaseVersion::singleLine("container");   // "container version 0.0.0 (build: release, commit: unspeci)"
#pragma once

#include <optional>
#include <string>

namespace ContainerVersion::ReleaseVersion {

std::string version();
std::string buildType();
std::optional<std::string> gitCommit();
std::string singleLine(const std::string& appName);

} // namespace ContainerVersion::ReleaseVersion
