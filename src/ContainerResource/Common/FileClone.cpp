#include "ContainerResource/Common/FileClone.h"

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

// Copies the data runs only, so a sparse image stays sparse.
void copyDataRuns(int from, int to, off_t size, const fs::path& destination) {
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
        off_t in = data;
        off_t out = data;
        while (in < hole) {
            const ssize_t copied = copy_file_range(from, &in, to, &out, static_cast<std::size_t>(hole - in), 0);
            if (copied < 0) {
                fail("copy_file_range", destination);
            }
            if (copied == 0) {
                break;
            }
        }
        offset = hole;
    }
    if (ftruncate(to, size) != 0) {
        fail("truncate", destination);
    }
}

void cloneFile(const fs::path& source, const fs::path& destination, const struct stat& status) {
    const Descriptor from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) {
        fail("open", source);
    }
    const Descriptor to(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
    if (to.get() < 0) {
        fail("create", destination);
    }
    if (ioctl(to.get(), FICLONE, from.get()) != 0) {
        copyDataRuns(from.get(), to.get(), status.st_size, destination);
    }
    if (fchmod(to.get(), status.st_mode & 07777) != 0) {
        fail("chmod", destination);
    }
}

void cloneLink(const fs::path& source, const fs::path& destination) {
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(source.c_str(), target.data(), target.size() - 1);
    if (length < 0) {
        fail("readlink", source);
    }
    target[static_cast<std::size_t>(length)] = '\0';
    if (symlink(target.data(), destination.c_str()) != 0) {
        fail("symlink", destination);
    }
}

void cloneFolder(const fs::path& source, const fs::path& destination, const struct stat& status) {
    if (mkdir(destination.c_str(), 0700) != 0) {
        fail("mkdir", destination);
    }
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
    for (const std::string& name : names) {
        cloneItem(source / name, destination / name);
    }
    if (chmod(destination.c_str(), status.st_mode & 07777) != 0) {
        fail("chmod", destination);
    }
}

} // namespace

void cloneItem(const fs::path& source, const fs::path& destination) {
    struct stat status {};
    if (lstat(source.c_str(), &status) != 0) {
        fail("stat", source);
    }
    if (S_ISLNK(status.st_mode)) {
        cloneLink(source, destination);
    } else if (S_ISDIR(status.st_mode)) {
        cloneFolder(source, destination, status);
    } else if (S_ISREG(status.st_mode)) {
        cloneFile(source, destination, status);
    } else {
        fail("clone", source, ENOTSUP);
    }
}

} // namespace ContainerResource
