#include "ContainerResource/Common/BundleFiles.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerResource {

namespace fs = std::filesystem;

// Read with the system calls: a stream's reader throws its own error (not the file system's) when the path
// turns out to be a folder.
std::string readBundleFile(const fs::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw fs::filesystem_error("cannot read", file, std::error_code(errno, std::generic_category()));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int error = errno;
            ::close(descriptor);
            throw fs::filesystem_error("cannot read", file, std::error_code(error, std::generic_category()));
        }
        if (count == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return text;
}

void removeBundleFolder(const fs::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        throw fs::filesystem_error("cannot delete bundle", folder, std::error_code(errno, std::generic_category()));
    }
    fs::remove_all(folder);
}

} // namespace ContainerResource
