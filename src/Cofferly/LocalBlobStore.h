// LocalBlobStore: a BlobStore over an OCI image layout on disk, its blobs in "<root>/blobs/sha256/<hex>". Ingest
// sessions are folders under "<root>/ingest/"; completing one hashes each file written there and moves it into
// the blobs under its own digest, whatever it was called, so a session cannot put content under a wrong name.
// Digests and session identifiers are checked before they become paths: a malformed digest names no blob, an
// unknown session fails with notFound. Calls may run at once from several threads (each blob lands by a rename).
//   LocalBlobStore store(layoutRoot);
//   std::vector<std::string> added = store.ingest([](const std::filesystem::path& folder) { ... });
#pragma once

#include "Cofferly/BlobStore.h"

#include <filesystem>

namespace Cofferly {

class LocalBlobStore final : public BlobStore {
public:
    // Makes the blobs folder when it is missing.
    explicit LocalBlobStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // Where the blob of a well-formed digest is, or would be, stored.
    std::filesystem::path blobPath(const std::string& digest) const;

    using BlobStore::get;
    std::unique_ptr<BlobContent> get(const std::string& digest) override;
    BlobDeletion deleteDigests(const std::vector<std::string>& digests) override;
    BlobDeletion deleteKeeping(const std::vector<std::string>& digests) override;
    IngestSession newIngestSession() override;
    std::vector<std::string> completeIngestSession(const std::string& id) override;
    void cancelIngestSession(const std::string& id) override;
    std::uint64_t totalAllocatedSize() override;

private:
    std::filesystem::path sessionDirectory(const std::string& id) const;

    std::filesystem::path root_;
};

} // namespace Cofferly
