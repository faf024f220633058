#include "app/base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {
namespace {

[[noreturn]] void failWithErrno(int error, const std::string& step, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), step + " " + path.string());
}

void createPrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path current;
    for (const std::filesystem::path& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            continue;
        }
        const int error = errno;
        std::error_code ignored;
        if (!std::filesystem::is_directory(current, ignored)) {
            failWithErrno(error, "cannot create the folder", current);
        }
    }
}

void writeAll(int descriptor, std::string_view content, const std::filesystem::path& path) {
    while (!content.empty()) {
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno(errno, "cannot write", path);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The rename is only durable once the folder's entry is on disk too; a failure here loses nothing that
// was written, so it is not an error.
void syncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, std::filesystem::perms mode) {
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        createPrivateFolders(folder);
    }
    const std::string pattern = path.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        failWithErrno(errno, "cannot create a temporary file for", path);
    }
    const std::filesystem::path temporary(name.data());
    // Linux releases a descriptor even when close fails, so it is closed exactly once.
    bool open = true;
    try {
        // mkostemp makes the file 0600; any other mode is set before the content arrives.
        if (mode != (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) &&
            ::fchmod(descriptor, static_cast<mode_t>(mode & std::filesystem::perms::mask)) != 0) {
            failWithErrno(errno, "cannot set the mode of", temporary);
        }
        writeAll(descriptor, content, temporary);
        if (::fsync(descriptor) != 0) {
            failWithErrno(errno, "cannot flush", temporary);
        }
        open = false;
        if (::close(descriptor) != 0) {
            failWithErrno(errno, "cannot close", temporary);
        }
    } catch (...) {
        if (open) {
            ::close(descriptor);
        }
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failWithErrno(error, "cannot replace", path);
    }
    syncFolder(folder);
}

} // namespace pallinor
