/*
 * Packs a file or a tree into one archive in two passes. The first asks the closure about each
 * item and keeps the answers; the second builds a member record for each answer, feeds its JSON to
 * the hasher, then streams a regular file's bytes to both the archive and that hasher. The digest
 * therefore depends on member order and metadata as well as on content. The destination is cleared
 * before the walk and again when a later step throws. The URL helpers serve the JSON form of the
 * closure's answers.
 */
#include "Services/ContainerAPIService/Client/Archiver.h"

#include "Cofferly/ArchiveFileWriter.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ContentDigest.h"
#include "Cofferly/FileURL.h"
#include "Cofferly/MemorySize.h"
#include "app/base/FilePath.h"
#include "app/base/JsonText.h"
#include "app/base/JsonWriter.h"
#include "app/base/UnicodeText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerAPIClient {

namespace {

namespace fs = std::filesystem;
using Cofferly::ArchiveWriteEntry;
using pallinor::Date;

std::string errorText(Archiver::Error::Case errorCase, const std::string& path,
                      const std::optional<std::string>& cause) {
    // Without a default label the compiler can warn when a new case is missing here; the return
    // behind the switch serves only values outside the enum. The cause shows up for
    // failedToReadFile alone.
    switch (errorCase) {
    case Archiver::Error::Case::fileDoesNotExist:
        return "file " + path + " does not exist";
    case Archiver::Error::Case::failedToCreateInputStream:
        return "failed to create input stream for " + path;
    case Archiver::Error::Case::failedToReadFile:
        return "failed to read file " + path + (cause ? ": " + *cause : "");
    case Archiver::Error::Case::failedToCreateEntry:
        return "failed to create entry";
    }
    return "archiver failure";
}

// A URL as Foundation codes it: {"relative": text}; a relative reference is resolved against a "base" when one
// is given.
pallinor::Json urlJSON(const std::string& url) {
    return pallinor::ObjectWriter().set("relative", url).take();
}

std::string urlPath(const pallinor::ObjectReader& url, bool againstBase) {
    const std::string relative = url.required<std::string>("relative");
    const auto decoded = [&](const std::string& text) {
        try {
            // A reference without a scheme decodes as the path of a file URL does.
            return Cofferly::filePathFromURL(text.starts_with("file:") ? text : "file:" + text);
        } catch (const Cofferly::FileURLError& error) {
            url.fail(pallinor::DecodingError::Kind::dataCorrupted, "invalid URL \"" + text + "\": " + error.what());
        }
    };
    std::string path = decoded(relative);
    // A base counts only for a relative reference, and only when the caller asks for it. The base
    // is read by this same function, so it may be relative to a base of its own.
    if (againstBase && !relative.starts_with("file:") && !path.starts_with('/') && url.contains("base")) {
        const std::string base = urlPath(url.required<pallinor::ObjectReader>("base"), true);
        // Drops the base's last segment, as "b.txt" against "/src/site" gives "/src/b.txt". For a
        // base without a slash rfind gives npos, npos + 1 wraps to 0, and the name stands alone.
        // The join is plain text; ".." is not folded here.
        path = base.substr(0, base.rfind('/') + 1) + path;
    }
    return path;
}

// A path as URL text: an absolute one as a file URL, a relative one as a relative reference (what Foundation
// writes for a name relative to a folder), escaped alike; ":" is escaped too, or "a:b" would read as a scheme.
std::string urlText(const std::string& path) {
    if (path.starts_with('/')) {
        return Cofferly::fileURL(path);
    }
    std::string reference;
    for (const char c : Cofferly::fileURL(path).substr(std::string_view("file://").size())) {
        reference += c == ':' ? std::string("%3A") : std::string(1, c);
    }
    return reference;
}

// Joins both parts in one double: 5 s and 250000000 ns give 5.25. For present-day times a double
// resolves about a quarter of a microsecond, so finer digits are lost.
Date dateOf(const statx_timestamp& time) {
    return Date::fromUnixSeconds(static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9);
}

// These texts enter the digest through entryDigestJSON, so changing one changes the digest of each
// archive with such a member.
std::string fileTypeText(ArchiveWriteEntry::FileType type) {
    switch (type) {
    case ArchiveWriteEntry::FileType::directory:
        return "NSURLFileResourceTypeDirectory";
    case ArchiveWriteEntry::FileType::regular:
        return "NSURLFileResourceTypeRegular";
    case ArchiveWriteEntry::FileType::symbolicLink:
        return "NSURLFileResourceTypeSymbolicLink";
    }
    return "NSURLFileResourceTypeUnknown";
}

std::string standardized(const std::string& path) {
    return pallinor::absoluteFilePath(path);
}

// True when removing `destination` would remove `source`: the same item, or a folder above it, by the names
// given or by where links lead.
bool holdsSource(const std::string& destination, const std::string& source) {
    const auto within = [](const fs::path& item, const fs::path& folder) {
        // Compares whole path components, so "/src/site2" is not within "/src/site", while equal
        // paths are within each other. The form of mismatch with both ends is needed because the
        // item may be the shorter path.
        const auto [folderEnd, itemEnd] = std::mismatch(folder.begin(), folder.end(), item.begin(), item.end());
        return folderEnd == folder.end();
    };
    if (within(source, destination)) {
        return true;
    }
    std::error_code sourceError;
    std::error_code destinationError;
    // Resolves links in the part that exists and keeps the rest as written, so a destination that
    // is yet to be created can be compared too. If "/alias" leads to "/src", "/alias/site" is
    // found to hold "/src/site/a", which the names alone don't show.
    const fs::path resolvedSource = fs::weakly_canonical(source, sourceError);
    const fs::path resolvedDestination = fs::weakly_canonical(destination, destinationError);
    return !sourceError && !destinationError && within(resolvedSource, resolvedDestination);
}

// Every path below `source`, relative to it, in code-point order of the composed names.
std::vector<std::string> treeBelow(const std::string& source) {
    std::vector<std::pair<std::string, std::string>> names;
    // The iterator lists a link to a folder but doesn't descend into it, so a link that points
    // back up the tree can't cause a loop. A folder that can't be read throws.
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it) {
        std::string relative = it->path().lexically_relative(source).string();
        names.emplace_back(pallinor::canonicalForm(relative), std::move(relative));
    }
    // The raw bytes break a tie between names that compose alike, so the order never depends on the listing.
    std::sort(names.begin(), names.end());
    std::vector<std::string> ordered;
    ordered.reserve(names.size());
    for (auto& [composed, relative] : names) {
        ordered.push_back(std::move(relative));
    }
    return ordered;
}

// Owns one open descriptor and closes it on every way out of the scope, throws included. A
// negative value stands for a failed open and is not closed. Copying is deleted because a second
// close could hit a descriptor number already in use again.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// Writes one member as header, then chunks, then finish. The caller has already hashed the record;
// only the file's bytes are added to the hasher here.
void compressFile(const std::string& item, const ArchiveWriteEntry& entry, Cofferly::ArchiveFileWriter& archiver,
                  Cofferly::ContentHasher& hasher) {
    Cofferly::ArchiveWriteTransaction transaction = archiver.makeTransactionWriter();
    const std::unique_ptr<char[]> buffer(new char[Cofferly::mibToBytes(1)]);
    transaction.writeHeader(entry);
    // Folders and links are complete with their header: a link's target travels in the entry, so
    // there is nothing to open.
    if (entry.fileType != ArchiveWriteEntry::FileType::regular) {
        transaction.finish();
        return;
    }
    // O_NOFOLLOW makes the open fail if the item was replaced by a link after createEntry looked
    // at it; otherwise the bytes of the link's target would land under a regular file's header.
    const FileDescriptor input(::open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (input.get() < 0) {
        throw Archiver::Error(Archiver::Error::Case::failedToCreateInputStream, item);
    }
    while (true) {
        // A read may return less than the buffer holds, so only 0 means the end of the file. EINTR
        // means that a signal came before any byte was read, and the read is simply repeated.
        const ssize_t count = ::read(input.get(), buffer.get(), Cofferly::mibToBytes(1));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Archiver::Error(Archiver::Error::Case::failedToReadFile, item, std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        const std::string_view bytes(buffer.get(), static_cast<std::size_t>(count));
        // Hash and archive take the same buffer, so the digest covers the bytes handed to the
        // writer even if the file changes meanwhile.
        hasher.update(bytes);
        transaction.writeChunk(bytes);
    }
    transaction.finish();
}

// A missing item is no error, and a failed removal is dropped, so that in compress's handler it
// doesn't replace the exception being passed on. A link is removed itself, not what it leads to.
void removeItem(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

// The text is built from the member path_, since the parameter has been moved from by then. This
// relies on path_ being declared before description_, as members are initialised in declaration
// order.
Archiver::Error::Error(Case errorCase, std::string path, std::optional<std::string> cause)
    : case_(errorCase)
    , path_(std::move(path))
    , description_(errorText(errorCase, path_, cause)) {}

pallinor::Json Archiver::ArchiveEntryInfo::toJSON() const {
    return pallinor::ObjectWriter()
        .set("pathOnHost", urlJSON(urlText(pathOnHost)))
        .set("pathInArchive", urlJSON(urlText(pathInArchive)))
        .setOptional("owner", owner)
        .setOptional("group", group)
        .setOptional("permissions", permissions)
        .take();
}

Archiver::ArchiveEntryInfo Archiver::ArchiveEntryInfo::fromJSON(const pallinor::ObjectReader& reader) {
    return ArchiveEntryInfo{
        .pathOnHost = urlPath(reader.required<pallinor::ObjectReader>("pathOnHost"), true),
        // The name is the reference's own path, whatever base it was given against.
        .pathInArchive = urlPath(reader.required<pallinor::ObjectReader>("pathInArchive"), false),
        .owner = reader.optional<std::uint32_t>("owner"),
        .group = reader.optional<std::uint32_t>("group"),
        .permissions = reader.optional<std::uint16_t>("permissions"),
    };
}

// Fills the record from the file system first, then lets the closure's values replace owner, group
// and permissions. The host path is used for reading only; the record carries the archive name.
std::optional<ArchiveWriteEntry> Archiver::createEntry(const ArchiveEntryInfo& entryInfo) {
    struct statx status {};
    // statx is used because plain stat has no creation time. The mask it returns tells which
    // fields the file system supplied; each is tested below, so an unsupplied one stays unset
    // instead of being recorded as 0.
    if (::statx(AT_FDCWD, entryInfo.pathOnHost.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &status) != 0) {
        throw std::system_error(errno, std::generic_category(), entryInfo.pathOnHost);
    }
    ArchiveWriteEntry entry;
    if ((status.stx_mask & STATX_TYPE) != 0) {
        switch (status.stx_mode & S_IFMT) {
        case S_IFDIR:
            entry.fileType = ArchiveWriteEntry::FileType::directory;
            break;
        case S_IFREG:
            entry.fileType = ArchiveWriteEntry::FileType::regular;
            break;
        case S_IFLNK:
            entry.fileType = ArchiveWriteEntry::FileType::symbolicLink;
            entry.symlinkTarget = fs::read_symlink(entryInfo.pathOnHost).string();
            break;
        default:
            return std::nullopt;
        }
    }
    if ((status.stx_mask & STATX_MODE) != 0) {
        // Keeps the permission bits with setuid, setgid and sticky, and drops the file type:
        // 0100644 becomes 0644.
        entry.permissions = static_cast<std::uint16_t>(status.stx_mode & 07777);
    }
    if ((status.stx_mask & STATX_SIZE) != 0) {
        entry.size = static_cast<std::int64_t>(status.stx_size);
    }
    if ((status.stx_mask & STATX_UID) != 0) {
        entry.owner = status.stx_uid;
    }
    if ((status.stx_mask & STATX_GID) != 0) {
        entry.group = status.stx_gid;
    }
    if ((status.stx_mask & STATX_BTIME) != 0) {
        entry.creationDate = dateOf(status.stx_btime);
    }
    if ((status.stx_mask & STATX_MTIME) != 0) {
        entry.modificationDate = dateOf(status.stx_mtime);
    }
    // Tests presence, not value: an owner of 0 from the closure replaces the file's 1000, while an
    // absent one leaves 1000 in place.
    entry.owner = entryInfo.owner ? entryInfo.owner : entry.owner;
    entry.group = entryInfo.group ? entryInfo.group : entry.group;
    entry.permissions = entryInfo.permissions ? entryInfo.permissions : entry.permissions;
    entry.path = entryInfo.pathInArchive;
    return entry;
}

// The text is hashed as it stands, so a change of key, number format or escaping changes the
// digests. Sorted keys make the order of the calls below irrelevant. Because times are included, a
// copy with equal bytes but another modification time gets another digest.
std::string Archiver::entryDigestJSON(const ArchiveWriteEntry& entry) {
    const auto seconds = [](const std::optional<Date>& date) -> std::optional<double> {
        return date ? std::optional(date->timeIntervalSinceReferenceDate()) : std::nullopt;
    };
    const pallinor::Json record = pallinor::ObjectWriter()
                                      .setOptional("path", entry.path)
                                      .set("fileType", fileTypeText(entry.fileType))
                                      .setOptional("size", entry.size)
                                      .setOptional("permissions", entry.permissions)
                                      .setOptional("owner", entry.owner)
                                      .setOptional("group", entry.group)
                                      .setOptional("symlinkTarget", entry.symlinkTarget)
                                      .setOptional("hardlink", entry.hardlink)
                                      .setOptional("creationDate", seconds(entry.creationDate))
                                      .setOptional("modificationDate", seconds(entry.modificationDate))
                                      .setOptional("contentAccessDate", seconds(entry.contentAccessDate))
                                      .take();
    return pallinor::formatJsonText(
        record, {.sortedKeys = true, .indent = -1, .spaceBeforeColon = false, .escapeSlashes = true});
}

std::array<std::uint8_t, 32> Archiver::compress(const std::string& source, const std::string& destination,
                                                bool /*followSymlinks*/,
                                                const Cofferly::ArchiveWriterSettings& writerConfiguration,
                                                const EntryDecision& closure) {
    const std::string sourcePath = standardized(source);
    const std::string destinationPath = standardized(destination);
    // Has to come before the removal below, which would otherwise delete the very files to be
    // archived.
    if (holdsSource(destinationPath, sourcePath)) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                              "archive destination " + destinationPath +
                                                  " is the source or a folder that holds it");
    }
    // Clearing the old archive before the walk keeps it from being listed as an item when it lies
    // inside the source, such as "/src/site/out.tar" for "/src/site".
    removeItem(destinationPath);
    Cofferly::ContentHasher hasher;
    try {
        fs::create_directories(fs::path(destinationPath).parent_path());
        struct stat status {};
        // lstat describes a link itself, so a source that is a link goes in as one link member and
        // its target is not walked.
        if (::lstat(sourcePath.c_str(), &status) != 0) {
            throw Error(Error::Case::fileDoesNotExist, sourcePath);
        }
        // All decisions are gathered before the writer opens the destination, so the walk can't
        // meet the archive being written, and a closure that throws does so before that file is
        // opened.
        std::vector<ArchiveEntryInfo> kept;
        const auto decide = [&](const std::string& item) {
            if (std::optional<ArchiveEntryInfo> info = closure(item)) {
                kept.push_back(std::move(*info));
            }
        };
        if (S_ISDIR(status.st_mode)) {
            for (const std::string& relative : treeBelow(sourcePath)) {
                decide(pallinor::FilePath(sourcePath).appending(pallinor::FilePath(relative)).string());
            }
        } else {
            decide(sourcePath);
        }
        Cofferly::ArchiveFileWriter writer(writerConfiguration);
        writer.open(destinationPath);
        for (const ArchiveEntryInfo& info : kept) {
            const std::optional<ArchiveWriteEntry> entry = createEntry(info);
            if (!entry) {
                throw Error(Error::Case::failedToCreateEntry);
            }
            // The record goes in ahead of the file's bytes, member by member; any other order
            // gives another digest for the same tree.
            hasher.update(entryDigestJSON(*entry));
            compressFile(info.pathOnHost, *entry, writer, hasher);
        }
        // Stays inside the try block so that a failure while finishing also removes the incomplete
        // archive.
        writer.finishEncoding();
    } catch (...) {
        removeItem(destinationPath);
        throw;
    }
    return hasher.digestBytes();
}

} // namespace ContainerAPIClient
