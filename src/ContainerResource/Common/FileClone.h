// FileClone: copying a file or a folder tree to a new place without ever replacing anything: the destination
// must not exist (O_EXCL, mkdir and symlink refuse it, so there is no check-then-act gap). Regular files are
// reflinked (FICLONE) where the file system can, else copied with copy_file_range, else (across file systems,
// or where the kernel refuses it) with plain reads and writes; every way keeps holes. Folders are copied
// recursively, links as links, permission bits kept. A folder is never copied into its own subtree.
// Throws std::filesystem::filesystem_error naming the path; on failure whatever this call created is removed
// again, and what existed before is never touched. Blocks.
//   cloneItem("/images/base.ext4", bundle / "rootfs.ext4");
#pragma once

#include <filesystem>

namespace ContainerResource {

void cloneItem(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace ContainerResource
