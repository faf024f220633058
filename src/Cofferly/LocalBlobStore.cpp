/*
 * Keeps blobs as files named by their SHA-256 hex and takes new ones in through session folders.
 * newIngestSession makes a folder, the caller writes files into it, and completeIngestSession
 * moves them among the blobs or cancelIngestSession drops them. The object holds only the root
 * path, so listings, sizes and lookups come from the disk at the time of the call.
 */
#include "Cofferly/LocalBlobStore.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ContentDigest.h"

#include "app/base/UUID.h"

#include <algorithm>
#include <set>

#include <sys/stat.h>

namespace Cofferly {

namespace fs = std::filesystem;

namespace {

// Measures the disk space used, not the file length: st_blocks counts 512-byte units on Linux, so
// 8 blocks are 4096 bytes. A file that cannot be examined counts as 0.
std::uint64_t allocatedSize(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

// Stray files and folders are left out by testing the digest rebuilt from each name. Directory
// order is unspecified, hence the sort.
std::vector<std::string> storedDigests(const fs::path& blobs) {
    std::vector<std::string> digests;
    for (const fs::directory_entry& entry : fs::directory_iterator(blobs)) {
        const std::string digest = "sha256:" + entry.path().filename().string();
        if (entry.is_regular_file() && isSHA256Digest(digest)) {
            digests.push_back(digest);
        }
    }
    std::sort(digests.begin(), digests.end());
    return digests;
}

} // namespace

LocalBlobStore::LocalBlobStore(fs::path root)
    : root_(std::move(root)) {
    fs::create_directories(root_ / "blobs" / "sha256");
}

fs::path LocalBlobStore::blobPath(const std::string& digest) const {
    return root_ / "blobs" / "sha256" / std::string(digestHex(digest));
}

std::unique_ptr<BlobContent> LocalBlobStore::get(const std::string& digest) {
    if (!isSHA256Digest(digest)) {
        return nullptr;
    }
    const fs::path path = blobPath(digest);
    // With the error code, a missing file or a failed lookup gives nullptr instead of an
    // exception.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return nullptr;
    }
    return std::make_unique<LocalBlobContent>(path);
}

BlobDeletion LocalBlobStore::deleteDigests(const std::vector<std::string>& digests) {
    BlobDeletion deletion;
    for (const std::string& digest : digests) {
        if (!isSHA256Digest(digest)) {
            continue;
        }
        const fs::path path = blobPath(digest);
        // The size must be read before the removal; afterwards stat would fail and give 0.
        const std::uint64_t size = allocatedSize(path);
        // remove returns false for a file that is not there, so an absent or repeated digest is
        // not reported or counted twice.
        if (fs::remove(path)) {
            deletion.digests.push_back(digest);
            deletion.size += size;
        }
    }
    return deletion;
}

// An empty list deletes every stored blob. The listing is complete before the first deletion, so
// the folder does not change while it is being read.
BlobDeletion LocalBlobStore::deleteKeeping(const std::vector<std::string>& digests) {
    const std::set<std::string> keep(digests.begin(), digests.end());
    std::vector<std::string> unwanted;
    for (const std::string& digest : storedDigests(root_ / "blobs" / "sha256")) {
        if (!keep.contains(digest)) {
            unwanted.push_back(digest);
        }
    }
    return deleteDigests(unwanted);
}

IngestSession LocalBlobStore::newIngestSession() {
    IngestSession session{pallinor::UUID::random().text(), {}};
    session.directory = root_ / "ingest" / session.id;
    fs::create_directories(session.directory);
    return session;
}

std::vector<std::string> LocalBlobStore::completeIngestSession(const std::string& id) {
    const fs::path directory = sessionDirectory(id);
    std::vector<std::string> digests;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string digest = LocalBlobContent(entry.path()).digest();
        // Renaming replaces a blob already stored under this digest, which has the same content.
        // It works only within one file system; both folders lie under the root.
        fs::rename(entry.path(), blobPath(digest));
        digests.push_back(digest);
    }
    // Also discards subfolders and their files, which the loop above skips.
    fs::remove_all(directory);
    // Files with equal content give the same digest twice. unique drops only neighbours, so the
    // sort must come first.
    std::sort(digests.begin(), digests.end());
    digests.erase(std::unique(digests.begin(), digests.end()), digests.end());
    return digests;
}

void LocalBlobStore::cancelIngestSession(const std::string& id) {
    fs::remove_all(sessionDirectory(id));
}

std::uint64_t LocalBlobStore::totalAllocatedSize() {
    std::uint64_t total = 0;
    for (const std::string& digest : storedDigests(root_ / "blobs" / "sha256")) {
        total += allocatedSize(blobPath(digest));
    }
    return total;
}

// Identifiers come from callers (the images service's requests): only one this store could have made, of a
// session that is still open, names a folder.
fs::path LocalBlobStore::sessionDirectory(const std::string& id) const {
    const std::optional<pallinor::UUID> uuid = pallinor::UUID::parse(id);
    const fs::path directory = root_ / "ingest" / id;
    std::error_code error;
    // The disk is asked last, so a malformed identifier is refused before its path is looked up.
    if (!uuid || uuid->text() != id || !fs::is_directory(directory, error)) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::notFound, "no ingest session " + id);
    }
    return directory;
}

} // namespace Cofferly
