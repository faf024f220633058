// AtomicFile: replacing a file so that a reader, or the next start after a crash, sees either the old
// content or the new, never a part. The content goes to a temporary file beside the target (same folder,
// so the rename cannot cross file systems), is flushed to disk, then renamed over the target. A target that is a
// symbolic link is written through: the file the links lead to is replaced, in its own folder, and the link stays.
// replaceFile takes the mode from the caller: an exact one, the mode the target already has, or the file
// system's default (0666 less the umask); it makes no folders. writeFileAtomically is its private form: mode
// 0600 unless another is given, and missing folders on the way are made with mode 0700.
// Both throw std::system_error naming the step and the path; on failure the temporary file is removed and the
// target is untouched. Thread-safe for different targets; the last writer of one target wins.
//   writeFileAtomically(folder / "defaults.json", dumpJson(document));
//   replaceFile(home / ".aws/credentials", text, FileMode::keepExisting(0600));
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace pallinor {

struct FileMode {
    // The target's current mode, or `forNewFile` when it does not exist yet.
    static FileMode keepExisting(mode_t forNewFile) { return FileMode{true, forNewFile}; }
    static FileMode exactly(mode_t mode) { return FileMode{false, mode}; }
    // The file system's default for a new file.
    static FileMode systemDefault() { return FileMode{false, std::nullopt}; }

    bool keepsExisting = false;
    std::optional<mode_t> mode;
};

void replaceFile(const std::filesystem::path& path, std::string_view content, FileMode mode);

// Makes the folder and any missing parents with mode 0700; folders that exist are left as they are.
void createPrivateFolders(const std::filesystem::path& folder);

// Removes the temporary files that replaceFile leaves beside `path` when its process dies mid-write. Only for a
// caller that knows no writer of `path` is at work (it holds the writers' lock). Failures are ignored.
void removeLeftoverTemporaryFiles(const std::filesystem::path& path);

void writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);

} // namespace pallinor
