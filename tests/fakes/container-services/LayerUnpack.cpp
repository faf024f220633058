/*
 * Applies one image layer to a root folder in two passes over the same archive: the first removes
 * what the layer's whiteouts hide, the second writes its entries. Whiteout names are checked here
 * against the folders on disk, while extraction leaves the checks to libarchive's disk writer,
 * which works relative to the current directory. That is why the second pass runs on a thread
 * whose working directory is the root. A failure there is carried back and thrown to the caller,
 * with the entries written so far left in place.
 */
#include "LayerUnpack.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
namespace fs = std::filesystem;

// The opaque name begins with the prefix too, so isWhiteout accepts both kinds and applyWhiteout
// has to test for the opaque one first.
constexpr std::string_view whiteoutPrefix = ".wh.";
constexpr std::string_view opaqueWhiteout = ".wh..wh..opq";

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Plain tar needs no filter of its own. A reader goes through the archive once, so each pass opens
// another.
Reader openLayer(const fs::path& layer) {
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_zstd(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), layer.c_str(), 65536) != ARCHIVE_OK) {
        throw ContainerRuntimeError(Code::invalidArgument, "cannot read layer " + layer.filename().string() + ": " +
                                                               archive_error_string(reader.get()));
    }
    return reader;
}

// The entry's name relative to the root, without "." components; none for a name that is absolute or holds
// "..", and for the root itself.
std::optional<fs::path> relativeName(const char* name) {
    // For example, "./usr//lib/" gives "usr/lib", while "usr/../etc" gives none even though it
    // would end inside the root.
    if (name == nullptr || name[0] == '/') {
        return std::nullopt;
    }
    fs::path relative;
    for (const fs::path& part : fs::path(name)) {
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            relative /= part;
        }
    }
    return relative.empty() ? std::nullopt : std::optional(relative);
}

bool isWhiteout(const fs::path& relative) {
    return relative.filename().string().starts_with(whiteoutPrefix);
}

// True when every folder from the root down to the item's parent exists and is a folder, not a link: only then
// does removing the item stay inside the root.
bool parentsInsideRoot(const fs::path& root, const fs::path& relative) {
    fs::path folder = root;
    for (const fs::path& part : relative.parent_path()) {
        folder /= part;
        // symlink_status does not follow a link, so a link to a folder counts as a link and stops
        // the walk. For "etc/ssl/.wh.certs" the folders looked at are etc and etc/ssl.
        const fs::file_status status = fs::symlink_status(folder);
        if (status.type() != fs::file_type::directory) {
            return false;
        }
    }
    return true;
}

// For "etc/.wh.passwd" this removes etc/passwd; for "etc/.wh..wh..opq" it empties etc but keeps
// the folder.
void applyWhiteout(const fs::path& root, const fs::path& whiteout) {
    if (!parentsInsideRoot(root, whiteout)) {
        return;
    }
    const fs::path folder = root / whiteout.parent_path();
    if (whiteout.filename() == opaqueWhiteout) {
        std::error_code error;
        for (const auto& item : fs::directory_iterator(folder, error)) {
            removeTree(item.path());
        }
        return;
    }
    const fs::path hidden = whiteout.filename().string().substr(whiteoutPrefix.size());
    // What follows the prefix must be a plain name. A whiteout called ".wh..." leaves "..", which
    // would name the folder's parent, and ".wh." leaves nothing, which would name the folder
    // itself; relativeName gives none for both, so nothing is removed.
    if (relativeName(hidden.c_str()) == hidden) {
        removeTree(folder / hidden);
    }
}

// Whiteouts hide what lower layers hold, never the layer's own entries, so they go first.
void applyWhiteouts(const fs::path& layer, const fs::path& root) {
    const Reader reader = openLayer(layer);
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        if (const auto relative = relativeName(archive_entry_pathname(entry)); relative && isWhiteout(*relative)) {
            applyWhiteout(root, *relative);
        }
    }
}

// libarchive's codes fall as they get worse, so below ARCHIVE_WARN means failed or fatal. A read
// failure condemns the layer and throws; a write failure ends only this entry. Passing each
// block's offset on keeps the holes of sparse files.
void copyData(archive* reader, archive* writer) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (int status; (status = archive_read_data_block(reader, &block, &size, &offset)) != ARCHIVE_EOF;) {
        if (status < ARCHIVE_WARN) {
            throw ContainerRuntimeError(Code::invalidArgument,
                                        std::string("cannot read layer: ") + archive_error_string(reader));
        }
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
            return;
        }
    }
}

// Runs in a working directory of the root: libarchive resolves names against it and refuses absolute ones, ".."
// and writes through a link on disk, hard link targets included.
void extractEntriesHere(const fs::path& layer) {
    const Reader reader = openLayer(layer);
    Writer writer(archive_write_disk_new(), &archive_write_free);
    // Modes and times are restored but ownership is not asked for, so what is written belongs to
    // the user running the process.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_TIME);
    archive_entry* entry = nullptr;
    for (int status; (status = archive_read_next_header(reader.get(), &entry)) != ARCHIVE_EOF;) {
        if (status < ARCHIVE_WARN) {
            throw ContainerRuntimeError(Code::invalidArgument, "cannot read layer " + layer.filename().string() + ": " +
                                                                   archive_error_string(reader.get()));
        }
        const auto relative = relativeName(archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        // Whiteouts had their turn in the first pass and must not appear as files. An entry
        // without a relative name is not skipped here: it goes on to the writer, whose options
        // refuse absolute and climbing names.
        if ((relative && isWhiteout(*relative)) || type == AE_IFCHR || type == AE_IFBLK) {
            continue;
        }
        // Later layers and the snapshot's removal write into every folder.
        if (type == AE_IFDIR) {
            // Adds the owner's full access: a folder of mode 0555 becomes 0755.
            archive_entry_set_perm(entry, archive_entry_perm(entry) | 0700);
        }
        // A warning still lets the data be written. For a refused entry the data is left unread,
        // and the next header read skips past it.
        if (archive_write_header(writer.get(), entry) >= ARCHIVE_WARN) {
            copyData(reader.get(), writer.get());
            archive_write_finish_entry(writer.get());
        }
    }
    // Closing sets the folder modes and times the writer had put off, so it has to happen while
    // the thread is still inside the root.
    archive_write_close(writer.get());
}

// A thread of its own with a working directory of its own (unshare), so the process's stays where it is.
void extractEntries(const fs::path& layer, const fs::path& root) {
    std::exception_ptr failure;
    // unshare must come before chdir, or the whole process would change folder. The catch is
    // needed because an exception leaving a thread's function ends the program, and the immediate
    // join keeps the captured references valid.
    std::thread([&] {
        try {
            if (::unshare(CLONE_FS) != 0 || ::chdir(root.c_str()) != 0) {
                throw ContainerRuntimeError(Code::internalError,
                                            "cannot enter " + root.string() + ": " + std::strerror(errno));
            }
            extractEntriesHere(layer);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

// The root must exist, since canonical throws otherwise. The layer's path is made absolute before
// the extracting thread changes folder, or a relative one would then be looked up under the root.
void applyLayer(const fs::path& layer, const fs::path& root) {
    const fs::path canonicalRoot = fs::canonical(root);
    const fs::path layerPath = fs::absolute(layer);
    applyWhiteouts(layerPath, canonicalRoot);
    extractEntries(layerPath, canonicalRoot);
}

// A link is removed as a link, never followed, because symlink_status reports the link itself.
// Folders get owner access before they are listed, and children go first since remove takes only
// empty folders. A path that does not exist is no error.
void removeTree(const fs::path& path) {
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::directory) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto& item : fs::directory_iterator(path, error)) {
            removeTree(item.path());
        }
    }
    fs::remove(path, error);
}

} // namespace fakeservices
