// BundleFiles: the file operations a bundle folder (a container's or a machine's) needs beyond the standard
// library: reading one of its files whole, and removing the folder in a way that fails when it is missing
// (std::filesystem::remove_all answers 0 for that instead). Both throw std::filesystem::filesystem_error with
// the system's error and the path. Block.
//   const std::string text = readBundleFile(bundle / "config.json");
//   removeBundleFolder(bundle);
#pragma once

#include <filesystem>
#include <string>

namespace ContainerResource {

std::string readBundleFile(const std::filesystem::path& file);
void removeBundleFolder(const std::filesystem::path& folder);

} // namespace ContainerResource
