// FileReplacement: replaces a file's content so that a reader sees the old text or the new, never a part: a
// temporary file beside the target, written, flushed to disk, then renamed over it. Unlike writeFileAtomically
// (always 0600), the mode is the caller's: an explicit one, the mode the target already has, or the file
// system's default (0666 less the umask). Throws std::system_error naming the step and the path; on failure
// the temporary file is removed and the target is untouched. Missing folders are not created.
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

} // namespace pallinor
