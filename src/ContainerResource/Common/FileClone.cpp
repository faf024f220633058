#include "ContainerResource/Common/FileClone.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerResource {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* step, const fs::path& path, int error = errno) {
    throw fs::filesystem_error(step, path, std::error_code(error, std::generic_category()));
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The errors with which the kernel declines copy_file_range for this pair of files (another file system, a
// file system without it, an old kernel) rather than failing to copy; a plain copy then does the work.
bool copyRangeDeclined(int error) {
    return error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Copies [in, end) of `from` to the same offsets of `to`; `kernelCopy` turns false once the kernel declines
// copy_file_range, so the rest of the file goes through reads and writes without asking again.
void copyRun(int from, int to, off_t in, off_t end, bool& kernelCopy, const fs::path& destination) {
    off_t out = in;
    while (kernelCopy && in < end) {
        const ssize_t copied = copy_file_range(from, &in, to, &out, static_cast<std::size_t>(end - in), 0);
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied < 0 && copyRangeDeclined(errno)) {
            kernelCopy = false;
            break;
        }
        if (copied < 0) {
            fail("copy_file_range", destination);
        }
        if (copied == 0) {
            return; // the source ended early
        }
    }
    std::vector<char> buffer(std::size_t{1} << 18);
    while (in < end) {
        const std::size_t wanted = std::min(buffer.size(), static_cast<std::size_t>(end - in));
        const ssize_t read = pread(from, buffer.data(), wanted, in);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            fail("read", destination);
        }
        if (read == 0) {
            return;
        }
        for (ssize_t done = 0; done < read;) {
            const ssize_t written = pwrite(to, buffer.data() + done, static_cast<std::size_t>(read - done), in + done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                fail("write", destination);
            }
            done += written;
        }
        in += read;
    }
}

// Copies the data runs only, so a sparse image stays sparse.
void copyDataRuns(int from, int to, off_t size, const fs::path& destination) {
    bool kernelCopy = true;
    off_t offset = 0;
    while (offset < size) {
        const off_t data = lseek(from, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break; // only a hole is left
            }
            fail("seek data", destination);
        }
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0) {
            hole = size;
        }
        copyRun(from, to, data, hole, kernelCopy, destination);
        offset = hole;
    }
    if (ftruncate(to, size) != 0) {
        fail("truncate", destination);
    }
}

// Each copier sets `created` as soon as the destination exists, so a failure after that point removes it.
void cloneEntry(const fs::path& source, const fs::path& destination, bool& created);

void cloneFile(const fs::path& source, const fs::path& destination, const struct stat& status, bool& created) {
    const Descriptor from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) {
        fail("open", source);
    }
    const Descriptor to(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
    if (to.get() < 0) {
        fail("create", destination);
    }
    created = true;
    if (ioctl(to.get(), FICLONE, from.get()) != 0) {
        copyDataRuns(from.get(), to.get(), status.st_size, destination);
    }
    if (fchmod(to.get(), status.st_mode & 07777) != 0) {
        fail("chmod", destination);
    }
}

void cloneLink(const fs::path& source, const fs::path& destination, bool& created) {
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(source.c_str(), target.data(), target.size() - 1);
    if (length < 0) {
        fail("readlink", source);
    }
    target[static_cast<std::size_t>(length)] = '\0';
    if (symlink(target.data(), destination.c_str()) != 0) {
        fail("symlink", destination);
    }
    created = true;
}

void cloneFolder(const fs::path& source, const fs::path& destination, const struct stat& status, bool& created) {
    if (mkdir(destination.c_str(), 0700) != 0) {
        fail("mkdir", destination);
    }
    created = true;
    DIR* entries = opendir(source.c_str());
    if (entries == nullptr) {
        fail("opendir", source);
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        bool inner = false; // the whole destination is removed on failure, so what is inside needs no record
        cloneEntry(source / name, destination / name, inner);
    }
    if (chmod(destination.c_str(), status.st_mode & 07777) != 0) {
        fail("chmod", destination);
    }
}

void cloneEntry(const fs::path& source, const fs::path& destination, bool& created) {
    struct stat status {};
    if (lstat(source.c_str(), &status) != 0) {
        fail("stat", source);
    }
    if (S_ISLNK(status.st_mode)) {
        cloneLink(source, destination, created);
    } else if (S_ISDIR(status.st_mode)) {
        cloneFolder(source, destination, status, created);
    } else if (S_ISREG(status.st_mode)) {
        cloneFile(source, destination, status, created);
    } else {
        fail("clone", source, ENOTSUP);
    }
}

// Copying a folder below itself would copy its own copy again, level after level, until a path is too long.
void refuseCopyIntoOwnSubtree(const fs::path& source, const fs::path& destination) {
    struct stat status {};
    if (lstat(source.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return; // the copy itself reports a missing source; only a folder holds a subtree
    }
    std::error_code error;
    const fs::path folder = fs::canonical(source, error);
    fs::path target = fs::weakly_canonical(fs::absolute(destination), error);
    if (error) {
        return;
    }
    if (!target.has_filename()) {
        target = target.parent_path(); // "tree/" is the folder itself, not a place inside it
    }
    const auto [inFolder, inTarget] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    if (inFolder == folder.end() && inTarget != target.end()) {
        throw fs::filesystem_error("cannot copy a folder into its own subtree", source, destination,
                                   std::make_error_code(std::errc::invalid_argument));
    }
}

// Removes a partial copy; folders are opened up first, since a finished sub-folder may already be read-only.
void removeCreated(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), 0700);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        removeCreated(entry.path());
    }
    rmdir(path.c_str());
}

} // namespace

void cloneItem(const fs::path& source, const fs::path& destination) {
    refuseCopyIntoOwnSubtree(source, destination);
    bool created = false;
    try {
        cloneEntry(source, destination, created);
    } catch (...) {
        if (created) {
            removeCreated(destination);
        }
        throw;
    }
}

} // namespace ContainerResource
