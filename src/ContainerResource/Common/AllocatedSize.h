// AllocatedSize: the disk space used under a folder: lstat blocks x 512 of every entry below it, links not
// followed, each hard link counted per entry, names beginning with "." skipped with all under them, entries
// that cannot be read skipped, the folder itself not counted. Never fails (a missing folder gives 0); blocks
// while it walks.
//   const std::uint64_t bytes = allocatedSize(volumeFolder);
#pragma once

#include <cstdint>
#include <filesystem>

namespace ContainerResource {

std::uint64_t allocatedSize(const std::filesystem::path& location);

} // namespace ContainerResource
