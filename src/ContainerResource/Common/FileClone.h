// FileClone: copying a file or a folder tree to a new place without ever replacing anything: the destination
// must not exist (O_EXCL, mkdir and symlink refuse it, so there is no check-then-act gap). Regular files are
// reflinked (FICLONE) where the file system can, else copied with copy_file_range keeping holes; folders are
// copied recursively, links as links, permission bits kept. Throws std::filesystem::filesystem_error naming the
// path; what was copied before a failure stays. Blocks.
//   cloneItem("/images/base.ext4", bundle / "rootfs.ext4");
#pragma once

#include <filesystem>

namespace ContainerResource {

void cloneItem(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace ContainerResource
