/*
 * Writes the content under a random hidden name in the target's folder and renames it over the
 * target as the very last step. The mode to apply is settled before anything is created, and
 * writing, mode change, flush and close must all succeed before the rename.
 */
#include "app/aws/FileReplacement.h"

#include "app/base/SecureRandom.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pallinor {
namespace {

[[noreturn]] void fail(int errorNumber, const std::string& step, const std::filesystem::path& path) {
    throw std::system_error(errorNumber, std::generic_category(), step + " " + path.string());
}

std::string randomSuffix() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix;
    for (const std::uint8_t byte : secureRandomBytes(6)) {
        suffix.push_back(digits[byte >> 4]);
        suffix.push_back(digits[byte & 0x0F]);
    }
    return suffix;
}

} // namespace

void replaceFile(const std::filesystem::path& path, std::string_view content, FileMode mode) {
    std::optional<mode_t> finalMode = mode.mode;
    if (mode.keepsExisting) {
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0) {
            // Keeps the permission, set-id and sticky bits and drops the file type. When the
            // target does not exist, finalMode stays at the mode for a new file.
            finalMode = existing.st_mode & 07777;
        } else if (errno != ENOENT) {
            fail(errno, "Cannot read the mode of", path);
        }
    }
    const std::filesystem::path temporary =
        path.parent_path() / ("." + path.filename().string() + ".tmp-" + randomSuffix());
    // Created private and widened only at the end, so the content is never readable with a wider mode.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, finalMode ? 0600 : 0666);
    // O_EXCL makes a name already in use fail here instead of overwriting that file.
    if (descriptor < 0) {
        fail(errno, "Cannot create", temporary);
    }
    auto abandon = [&](const std::string& step) {
        // Saved first, because close and unlink may overwrite errno.
        const int errorNumber = errno;
        ::close(descriptor);
        ::unlink(temporary.c_str());
        fail(errorNumber, step, temporary);
    };
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            abandon("Cannot write");
        }
        // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts
        // at offset 4096.
        written += static_cast<std::size_t>(count);
    }
    if (finalMode && ::fchmod(descriptor, *finalMode) != 0) {
        abandon("Cannot set the mode of");
    }
    if (::fsync(descriptor) != 0) {
        abandon("Cannot flush");
    }
    // This failure does not go through abandon(), which would close the descriptor a second time.
    if (::close(descriptor) != 0) {
        const int errorNumber = errno;
        ::unlink(temporary.c_str());
        fail(errorNumber, "Cannot close", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int errorNumber = errno;
        ::unlink(temporary.c_str());
        fail(errorNumber, "Cannot replace", path);
    }
}

} // namespace pallinor
