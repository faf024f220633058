#include "app/base/AtomicFile.h"

#include "app/base/SecureRandom.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {
namespace {

[[noreturn]] void failWithErrno(int error, const std::string& step, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), step + " " + path.string());
}

std::string temporaryPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".tmp-";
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

std::optional<mode_t> finalModeFor(const std::filesystem::path& path, FileMode mode) {
    if (!mode.keepsExisting) {
        return mode.mode;
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    if (errno != ENOENT) {
        failWithErrno(errno, "cannot read the mode of", path);
    }
    return mode.mode;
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

// A user's file may be a link into a dotfiles repository or an encrypted folder: the file at the end of the
// links is the one replaced, so the link stays and the content lands where the user keeps it.
std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) { // the kernel's own limit on links in a row
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0) {
            if (errno == EINVAL || errno == ENOENT) {
                return current; // not a link, or nothing there yet
            }
            failWithErrno(errno, "cannot read the link", current);
        }
        if (static_cast<std::size_t>(length) == sizeof target) {
            failWithErrno(ENAMETOOLONG, "cannot read the link", current);
        }
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(length)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    failWithErrno(ELOOP, "cannot follow the links of", path);
}

} // namespace

void replaceFile(const std::filesystem::path& link, std::string_view content, FileMode mode) {
    const std::filesystem::path path = followLinks(link);
    const std::optional<mode_t> finalMode = finalModeFor(path, mode);
    const std::filesystem::path temporary = path.parent_path() / (temporaryPrefix(path) + randomSuffix());
    // Created private and widened only once the content is in, so it is never readable with a wider mode.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, finalMode ? 0600 : 0666);
    if (descriptor < 0) {
        failWithErrno(errno, "cannot create", temporary);
    }
    // Linux releases a descriptor even when close fails, so it is closed exactly once.
    bool open = true;
    try {
        writeAll(descriptor, content, temporary);
        if (finalMode && ::fchmod(descriptor, *finalMode) != 0) {
            failWithErrno(errno, "cannot set the mode of", temporary);
        }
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
    syncFolder(path.parent_path());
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

void removeLeftoverTemporaryFiles(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::string prefix = temporaryPrefix(path);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() > prefix.size() && name.starts_with(prefix)) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, std::filesystem::perms mode) {
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        createPrivateFolders(folder);
    }
    replaceFile(path, content, FileMode::exactly(static_cast<mode_t>(mode & std::filesystem::perms::mask)));
}

} // namespace pallinor
