/*
 * Walks the build context folder depth first and writes what is to be sent into a tar archive,
 * which libarchive appends to a string piece by piece. makeBuildContextTar checks the folder,
 * reads its ignore rules and hands both to a ContextArchiver, which lives for one archive. A
 * failed listing, stat or archive write throws, so no partial archive is returned.
 */
#include "app/docker/DockerBuildContext.h"

#include "app/base/UnicodeText.h"
#include "app/docker/DockerIgnore.h"
#include "app/docker/DockerSocketError.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace pallinor {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void failArchiving(const std::string& reason) {
    throw DockerSocketError::requestFailed("Could not archive build context: " + reason);
}

// The write callback of libarchive; userData is the string given to archive_write_open2. Returning
// the full length reports the whole block as taken, where a smaller count would make libarchive
// offer the rest again.
la_ssize_t appendToString(struct archive*, void* userData, const void* buffer, size_t length) {
    static_cast<std::string*>(userData)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

struct ArchiveDeleter {
    void operator()(struct archive* writer) const { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

class ContextArchiver {
public:
    // The writer keeps the address of archive_, so the object must stay where it was built while
    // it writes.
    ContextArchiver(fs::path root, DockerIgnore ignore, std::string dockerfile)
        : root_(std::move(root))
        , ignore_(std::move(ignore))
        , dockerfile_(std::move(dockerfile))
        , writer_(archive_write_new()) {
        // The null test comes first, so no libarchive call gets a null writer and the message
        // below falls back to "out of memory". Restricted pax adds extended headers only where a
        // plain tar header cannot hold a value, such as a very long name.
        if (!writer_ || archive_write_set_format_pax_restricted(writer_.get()) != ARCHIVE_OK ||
            archive_write_open2(writer_.get(), &archive_, nullptr, appendToString, nullptr, nullptr) != ARCHIVE_OK) {
            failArchiving(writer_ ? archive_error_string(writer_.get()) : "out of memory");
        }
    }

    // To be called once, since the result is moved out. The string is complete only after the
    // close, which writes out buffered data and the end-of-archive marker.
    std::string finish() {
        addFolderContents(root_, "");
        if (archive_write_close(writer_.get()) != ARCHIVE_OK) {
            failArchiving(archive_error_string(writer_.get()));
        }
        return std::move(archive_);
    }

private:
    // Compares the whole relative name, so ".dockerignore" in a subfolder can still be excluded.
    bool alwaysSent(const std::string& name) const { return name == ".dockerignore" || name == dockerfile_; }

    // An excluded folder is still walked when something below it may be sent after all.
    bool mayHoldSentEntries(const std::string& name) const {
        // With the Dockerfile at "docker/Dockerfile", an excluded "docker" is still walked; the
        // added "/" keeps a folder "dock" from matching.
        return ignore_.hasExceptions() || dockerfile_.starts_with(name + "/");
    }

    // The prefix is empty at the root and otherwise ends in "/", which makes each name relative to
    // the context. The listing is finished before any recursion, so a deep tree does not keep one
    // open folder per level.
    void addFolderContents(const fs::path& folder, const std::string& prefix) {
        std::vector<fs::path> children;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        // A failure ends the loop just as the last entry does, so only this test tells them apart.
        if (error) {
            failArchiving(folder.string() + ": " + error.message());
        }
        // Folder order is unspecified; sorting gives the same tree the same member order each
        // time.
        std::sort(children.begin(), children.end());
        for (const fs::path& child : children) {
            const std::string name = prefix + child.filename().string();
            // lstat describes a link itself, so a link to a folder is stored as a link and never
            // walked, which also rules out endless loops.
            struct stat status {};
            if (::lstat(child.c_str(), &status) != 0) {
                failArchiving(child.string() + ": " + std::strerror(errno));
            }
            const bool excluded = ignore_.excludes(name) && !alwaysSent(name);
            if (S_ISDIR(status.st_mode)) {
                // An excluded folder gets no entry of its own, even when it is walked for
                // something below it.
                if (!excluded) {
                    addEntry(child, name + "/", status);
                }
                if (!excluded || mayHoldSentEntries(name)) {
                    addFolderContents(child, name + "/");
                }
            } else if (!excluded && !S_ISSOCK(status.st_mode)) {
                // Tar has no entry type for sockets: libarchive would refuse the header, and that
                // would fail the whole archive.
                addEntry(child, name, status);
            }
        }
    }

    void addEntry(const fs::path& path, const std::string& name, const struct stat& status) {
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        // Must come before the setters below, which replace the host's owner and link count taken
        // from the stat.
        archive_entry_copy_stat(entry.get(), &status);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        archive_entry_set_uname(entry.get(), "");
        archive_entry_set_gname(entry.get(), "");
        archive_entry_set_nlink(entry.get(), 1);
        std::string contents;
        if (S_ISLNK(status.st_mode)) {
            std::error_code error;
            const fs::path target = fs::read_symlink(path, error);
            if (error) {
                failArchiving(path.string() + ": " + error.message());
            }
            archive_entry_set_symlink(entry.get(), target.c_str());
            // The target travels in the header, while the stat's size counts the target's
            // characters as if data followed.
            archive_entry_set_size(entry.get(), 0);
        } else if (S_ISREG(status.st_mode)) {
            // The size comes from the bytes read, not from the stat, so header and data agree even
            // if the file changed in between.
            contents = readWholeFile(path);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(contents.size()));
        } else {
            archive_entry_set_size(entry.get(), 0);
        }
        // A mere warning from the header call also counts as a failure.
        if (archive_write_header(writer_.get(), entry.get()) != ARCHIVE_OK ||
            (!contents.empty() && archive_write_data(writer_.get(), contents.data(), contents.size()) < 0)) {
            failArchiving(archive_error_string(writer_.get()));
        }
    }

    static std::string readWholeFile(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            failArchiving(path.string() + ": " + std::strerror(errno));
        }
        std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) {
            failArchiving(path.string() + ": read failed");
        }
        return contents;
    }

    fs::path root_;
    DockerIgnore ignore_;
    std::string dockerfile_;
    std::string archive_;
    // Declared after archive_ so that it is destroyed first: freeing a writer that is still open
    // closes it, which may append to the string once more.
    std::unique_ptr<struct archive, ArchiveDeleter> writer_;
};

// A file that does not open counts as empty text, so both cases go through the same parser.
DockerIgnore readDockerIgnore(const fs::path& root) {
    std::ifstream file(root / ".dockerignore", std::ios::binary);
    if (!file) {
        return DockerIgnore::parse("");
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DockerIgnore::parse(text);
}

} // namespace

std::string makeBuildContextTar(const std::string& contextDirectoryPath, const std::string& dockerfileRelativePath) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(contextDirectoryPath);
    std::error_code error;
    // The error_code overload returns false instead of throwing, so an unreachable path gets the
    // same message as a missing one.
    if (trimmed.empty() || !fs::is_directory(trimmed, error)) {
        throw DockerSocketError::requestFailed("Build context directory does not exist: " + trimmed);
    }
    const fs::path root(trimmed);
    return ContextArchiver(root, readDockerIgnore(root), dockerfileRelativePath).finish();
}

} // namespace pallinor
