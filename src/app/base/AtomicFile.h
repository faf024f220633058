// AtomicFile: replacing a file so that a reader, or the next start after a crash, sees either the old
// content or the new, never a part. The content goes to a temporary file beside the target (same folder,
// so the rename cannot cross file systems), is flushed to disk, then renamed over the target.
// Private by default: the file gets mode 0600 unless another is given (a file that is the user's own, not a
// secret), and missing folders on the way are made with mode 0700.
// Throws std::system_error naming the step and the path; on failure the temporary file is removed and the
// target is untouched. Thread-safe for different targets; the last writer of one target wins.
//   writeFileAtomically(folder / "defaults.json", dumpJson(document));
#pragma once

#include <filesystem>
#include <string_view>

namespace pallinor {

void writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);

} // namespace pallinor
