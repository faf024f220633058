/*
 * Picks the per-user folder and judges by type, owner and mode bits whether it is private,
 * creating or closing it first when asked.
 */
#include "app/base/PrivateFolder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {
namespace fs = std::filesystem;

fs::path privateFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        return fs::path(runtime);
    }
    return fs::path("/tmp") / ("pallinor-" + std::to_string(::getuid()));
}

bool isOwnDirectory(const fs::path& path, bool privateMode) {
    struct stat status {};
    // lstat does not follow a final link, so a link to a directory fails S_ISDIR below.
    if (::lstat(path.c_str(), &status) != 0) {
        return false;
    }
    // 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and fails.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (!privateMode || (status.st_mode & 077) == 0);
}

bool preparePrivateFolder(const fs::path& path) {
    ::mkdir(path.c_str(), 0700); // an existing folder is checked below
    if (isOwnDirectory(path, false) && !isOwnDirectory(path, true)) {
        ::chmod(path.c_str(), 0700); // ours, but open to others: close it
    }
    // This check alone decides the result, since the return values of mkdir and chmod are not
    // looked at.
    return isOwnDirectory(path, true);
}

} // namespace pallinor
