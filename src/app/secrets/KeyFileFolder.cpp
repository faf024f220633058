/*
 * Reads and writes the key file and the marker relative to an open folder descriptor, so a folder
 * renamed midway cannot redirect a step. openFolder and readPrivateFile pass what they opened to
 * requirePrivate before it is used, and report absence as an empty optional. Writes go through
 * placeFile, which fills a temporary file and then renames it over the marker or links it as the
 * key; the link is what lets the first of two runs win. Refusals and system errors leave through
 * fail.
 */
#include "app/secrets/KeyFileFolder.h"

#include "app/base/SecureRandom.h"
#include "app/secrets/SymmetricKeyStoreError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallinor {

namespace {

using Kind = SymmetricKeyStoreError::Kind;

// Far above any key; a bigger file is not one of ours.
constexpr std::size_t maximumFileSize = 4096;

// Callers pass errno as an argument, so it is captured before the string work here can change it;
// 0 means there is no system reason to add.
[[noreturn]] void fail(Kind kind, const std::filesystem::path& path, std::string_view what, int errorNumber = 0) {
    std::string detail = path.string() + ": " + std::string(what);
    if (errorNumber != 0) {
        detail += ": ";
        detail += std::strerror(errorNumber);
    }
    throw SymmetricKeyStoreError(kind, detail);
}

// Owns one file descriptor and closes it once: a move leaves -1 behind, which the destructor
// skips. openFolder depends on the move to hand its descriptor out inside an optional.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept
        : fd_(other.fd_) {
        other.fd_ = -1;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Others must not be able to read the key, nor to swap what this user reads.
void requirePrivate(const Descriptor& fd, const std::filesystem::path& path, bool directory) {
    // Examining the open descriptor instead of the path means that what is checked here is what
    // gets used afterwards.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        fail(Kind::keyFileFailed, path, "cannot be examined", errno);
    }
    if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
        fail(Kind::keyFileRefused, path, directory ? "is not a folder" : "is not a plain file");
    }
    if (status.st_uid != ::geteuid()) {
        fail(Kind::keyFileRefused, path, "belongs to another user");
    }
    // 077 covers the group and other bits: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and is
    // refused.
    if ((status.st_mode & 077) != 0) {
        fail(Kind::keyFileRefused, path, "is open to other users");
    }
}

// Nothing when the folder does not exist (and `create` is false).
std::optional<Descriptor> openFolder(const std::filesystem::path& folder, bool create) {
    if (create) {
        std::filesystem::path parent;
        for (const auto& part : folder) {
            parent /= part;
            // Missing folders on the way are made private; existing ones are left as they are.
            if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
                fail(Kind::keyFileFailed, parent, "cannot be made", errno);
            }
        }
    }
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // Only a reader may take a missing folder as an answer. With `create` set the function
        // returns a descriptor or throws, which writeMarker and createKey rely on when they
        // dereference the result.
        if (errno == ENOENT && !create) {
            return std::nullopt;
        }
        if (errno == ELOOP || errno == ENOTDIR) {
            fail(Kind::keyFileRefused, folder, "is not a plain folder", errno);
        }
        fail(Kind::keyFileFailed, folder, "cannot be opened", errno);
    }
    requirePrivate(fd, folder, true);
    return fd;
}

// Nothing when the file does not exist.
std::optional<std::string> readPrivateFile(const Descriptor& folder, const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // O_NONBLOCK keeps the open from hanging on a FIFO under this name; requirePrivate then
    // refuses it as not a plain file.
    Descriptor fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        if (errno == ELOOP) {
            fail(Kind::keyFileRefused, path, "is a symbolic link");
        }
        fail(Kind::keyFileFailed, path, "cannot be opened", errno);
    }
    requirePrivate(fd, path, false);
    std::string content;
    char buffer[1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(Kind::keyFileFailed, path, "cannot be read", errno);
        }
        if (count == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
        // Tested after each append, so at most 4096 + 1024 = 5120 bytes are held.
        if (content.size() > maximumFileSize) {
            fail(Kind::keyFileFailed, path, "is too big to be a key file");
        }
    }
}

bool exists(const Descriptor& folder, const std::filesystem::path& path) {
    // A link is examined itself and not followed, so a dangling one counts as present and leads to
    // readKey, which refuses it, and not to the making of a new key.
    struct stat status {};
    return ::fstatat(folder.get(), path.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// One write may take only part of the bytes: if 20 of 32 go out, the view shrinks to the last 12
// and the loop goes on. The fsync comes before placeFile gives the file its final name, so that
// name is not given to content still waiting to reach the disk.
void writeAll(const Descriptor& fd, const std::filesystem::path& path, std::string_view content) {
    while (!content.empty()) {
        const ssize_t count = ::write(fd.get(), content.data(), content.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(Kind::keyFileFailed, path, "cannot be written", errno);
        }
        content.remove_prefix(static_cast<std::size_t>(count));
    }
    if (::fsync(fd.get()) != 0) {
        fail(Kind::keyFileFailed, path, "cannot be flushed", errno);
    }
}

enum class Placing { replace, neverReplace };

// Writes a new private file under a random temporary name, then moves it into place. Returns false when the
// target exists and `neverReplace` kept it.
bool placeFile(const Descriptor& folder, const std::filesystem::path& path, std::string_view content, Placing placing) {
    std::string temporary = "." + path.filename().string() + ".";
    for (const std::uint8_t byte : secureRandomBytes(6)) {
        static constexpr char digits[] = "0123456789abcdef";
        temporary.push_back(digits[byte >> 4]);
        temporary.push_back(digits[byte & 15]);
    }
    // O_EXCL turns a clash of temporary names into an error instead of a write into an existing
    // file.
    Descriptor fd(
        ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        fail(Kind::keyFileFailed, path, "cannot be created", errno);
    }
    const std::string name = path.filename().string();
    int result = 0;
    int errorNumber = 0;
    try {
        writeAll(fd, path, content);
        // renameat replaces an existing target in one step; linkat fails with EEXIST if there is
        // one, which is how a key file already in place survives.
        result = placing == Placing::replace ? ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str())
                                             : ::linkat(folder.get(), temporary.c_str(), folder.get(), name.c_str(), 0);
        // Kept now, since the unlinkat below may overwrite errno.
        errorNumber = errno;
    } catch (...) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        throw;
    }
    // A successful link leaves the file with two names, and the temporary one has to go; after a
    // successful rename it is gone already.
    if (placing == Placing::neverReplace || result != 0) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
    }
    if (result != 0) {
        if (placing == Placing::neverReplace && errorNumber == EEXIST) {
            return false;
        }
        fail(Kind::keyFileFailed, path, "cannot be put in place", errorNumber);
    }
    // The new name is an entry in the folder, so the folder is flushed too before success is
    // reported.
    if (::fsync(folder.get()) != 0) {
        fail(Kind::keyFileFailed, path, "cannot be flushed", errno);
    }
    return true;
}

// marker() compares the whole file with these texts, so they are the file format: changing a word
// or adding a newline would make markers already on disk fail.
constexpr std::string_view markerText(KeyHolder holder) {
    return holder == KeyHolder::secretService ? "secret-service" : "file";
}

} // namespace

KeyFileFolder::KeyFileFolder(std::filesystem::path folder, const std::string& account)
    : folder_(std::move(folder))
    , keyFile_(folder_ / (account + ".key"))
    , markerFile_(folder_ / (account + ".store")) {
    // A slash could lead out of the folder; a leading dot is what placeFile's temporary names
    // start with.
    if (account.empty() || account.find('/') != std::string::npos || account.front() == '.') {
        throw std::invalid_argument("A key account must be a plain file name.");
    }
}

std::optional<std::filesystem::path> KeyFileFolder::defaultPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is passed over: XDG_DATA_HOME=data falls through to HOME.
    if (dataHome != nullptr && std::filesystem::path(dataHome).is_absolute()) {
        return std::filesystem::path(dataHome) / "Pallinor" / "keystore";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".local" / "share" / "Pallinor" / "keystore";
    }
    return std::nullopt;
}

std::optional<KeyHolder> KeyFileFolder::marker() const {
    const std::optional<Descriptor> folder = openFolder(folder_, false);
    if (!folder) {
        return std::nullopt;
    }
    const std::optional<std::string> text = readPrivateFile(*folder, markerFile_);
    if (!text) {
        return std::nullopt;
    }
    for (const KeyHolder holder : {KeyHolder::secretService, KeyHolder::file}) {
        if (*text == markerText(holder)) {
            return holder;
        }
    }
    // Unknown content is an error and not an absent marker, because absence would let
    // loadOrCreateKey choose a store afresh.
    fail(Kind::keyFileFailed, markerFile_, "does not name a key store");
}

void KeyFileFolder::writeMarker(KeyHolder holder) const {
    placeFile(*openFolder(folder_, true), markerFile_, markerText(holder), Placing::replace);
}

bool KeyFileFolder::hasKeyFile() const {
    const std::optional<Descriptor> folder = openFolder(folder_, false);
    return folder && exists(*folder, keyFile_);
}

SymmetricKey KeyFileFolder::readKey() const {
    const std::optional<Descriptor> folder = openFolder(folder_, false);
    const std::optional<std::string> bytes = folder ? readPrivateFile(*folder, keyFile_) : std::nullopt;
    if (!bytes) {
        fail(Kind::keyFileFailed, keyFile_, "does not exist");
    }
    return SymmetricKey(bytes->begin(), bytes->end());
}

SymmetricKey KeyFileFolder::createKey(const SymmetricKey& key) const {
    const Descriptor folder = *openFolder(folder_, true);
    const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
    if (placeFile(folder, keyFile_, bytes, Placing::neverReplace)) {
        return key;
    }
    // Another run made the key first: that one is the key.
    return readKey();
}

} // namespace pallinor
