// BlobStore: a content-addressed store of blobs named by their SHA-256 digest, with ingest sessions through which
// new blobs arrive: a session hands out a folder, the caller writes blobs into it, and completing the session
// adds them to the store. LocalBlobStore keeps an OCI image layout on disk; the images service's client reaches
// the service's store. Calls block and throw (ContainerRuntimeError, the file system's errors, and
// pallinor::DecodingError from get<T>); whether they may run at once is each store's to say.
//   std::unique_ptr<BlobContent> blob = store.get(descriptor.digest);   // null when the store lacks it
//   std::optional<OCIIndex> index = store.get<OCIIndex>(digest);
#pragma once

#include "Cofferly/BlobContent.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Cofferly {

struct BlobDeletion {
    std::vector<std::string> digests; // the digests that were deleted
    std::uint64_t size = 0;           // the bytes that were freed
};

struct IngestSession {
    std::string id;
    std::filesystem::path directory;
};

class BlobStore {
public:
    virtual ~BlobStore() = default;

    // Null when the store has no blob of that digest.
    virtual std::unique_ptr<BlobContent> get(const std::string& digest) = 0;
    virtual BlobDeletion deleteDigests(const std::vector<std::string>& digests) = 0;
    // Deletes every blob whose digest is not in the list.
    virtual BlobDeletion deleteKeeping(const std::vector<std::string>& digests) = 0;
    // Runs the body with a new session's folder and completes the session; a body that throws leaves the
    // session as it is, neither completed nor cancelled.
    std::vector<std::string> ingest(const std::function<void(const std::filesystem::path&)>& body) {
        const IngestSession session = newIngestSession();
        body(session.directory);
        return completeIngestSession(session.id);
    }
    virtual IngestSession newIngestSession() = 0;
    // The digests of the blobs the session added.
    virtual std::vector<std::string> completeIngestSession(const std::string& id) = 0;
    virtual void cancelIngestSession(const std::string& id) = 0;
    // The bytes the store's blobs occupy on disk.
    virtual std::uint64_t totalAllocatedSize() = 0;

    // The blob read as JSON into a T; none when the store lacks it or it holds JSON null.
    template<class T>
    std::optional<T> get(const std::string& digest) {
        const std::unique_ptr<BlobContent> blob = get(digest);
        if (!blob) {
            return std::nullopt;
        }
        return blob->decode<std::optional<T>>();
    }
};

} // namespace Cofferly
