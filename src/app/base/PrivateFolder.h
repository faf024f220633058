// PrivateFolder: the per-user folder for sockets and tokens that no other user may reach: $XDG_RUNTIME_DIR when
// it is an absolute path, else /tmp/pallinor-<uid>. A folder below it counts as private only when it is a real
// directory (never a link) owned by this user; the private form also refuses any access bits for others.
// Pure file-system checks, safe from any thread.
//   const std::filesystem::path folder = pallinor::privateFolder();
//   if (!pallinor::preparePrivateFolder(folder)) refuse();
#pragma once

#include <filesystem>

namespace pallinor {

std::filesystem::path privateFolder();

// A real directory (not a link) of this user; with `privateMode`, also closed to everyone else.
bool isOwnDirectory(const std::filesystem::path& path, bool privateMode);

// Makes the folder 0700 when it is missing and closes it when it is ours but open to others; true only when it
// is then a private folder of this user. A link or another user's folder is left alone and refused.
bool preparePrivateFolder(const std::filesystem::path& path);

} // namespace pallinor
