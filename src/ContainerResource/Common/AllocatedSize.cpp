/*
 * Adds up disk blocks by recursing through open folder descriptors, one held per level until its
 * subtree is done.
 */
#include "ContainerResource/Common/AllocatedSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerResource {
namespace {

// Walks by descriptor, so a deep tree never builds long path texts.
std::uint64_t sizeBelow(int folder) {
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here.
    DIR* entries = fdopendir(folder);
    if (entries == nullptr) {
        close(folder);
        return 0;
    }
    std::uint64_t total = 0;
    while (const dirent* entry = readdir(entries)) {
        // This also drops "." and "..", without which the recursion would revisit the same
        // folders.
        if (entry->d_name[0] == '.') {
            continue;
        }
        struct stat status {};
        if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // st_blocks counts 512-byte units: 8 blocks are 4096 bytes.
        total += static_cast<std::uint64_t>(status.st_blocks) * 512;
        if (S_ISDIR(status.st_mode)) {
            // O_NOFOLLOW refuses an entry replaced by a link since fstatat.
            const int child = openat(dirfd(entries), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                total += sizeBelow(child);
            }
        }
    }
    closedir(entries);
    return total;
}

} // namespace

std::uint64_t allocatedSize(const std::filesystem::path& location) {
    const int folder = open(location.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder < 0 ? 0 : sizeBelow(folder);
}

} // namespace ContainerResource
