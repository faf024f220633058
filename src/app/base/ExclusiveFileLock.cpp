/*
 * Each object opens the lock file for itself, so two objects in one process exclude each other
 * just as two processes do.
 */
#include "app/base/ExclusiveFileLock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pallinor {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lockFile)
    : descriptor_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (descriptor_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open the lock file " + lockFile.string());
    }
    // A signal can interrupt the wait, which then starts again.
    while (::flock(descriptor_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            // Saved before close, which may overwrite errno. The destructor does not run when a
            // constructor throws, so the descriptor is closed here.
            const int error = errno;
            ::close(descriptor_);
            throw std::system_error(error, std::generic_category(), "cannot lock " + lockFile.string());
        }
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    // Closing the only descriptor of the open file releases the lock.
    ::close(descriptor_);
}

} // namespace pallinor
