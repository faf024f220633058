// RemoteContentStoreClient: the images service's content store as a BlobStore. Every call is one request to the
// service on a connection of its own; a blob is read straight from the file whose path the service names, and
// new blobs are written into the folder of an ingest session the service hands out. Calls may run at once from
// any thread; they block and throw: the service's error replies, JSON faults and file errors pass on unchanged,
// a reply without the values a call needs is ContainerRuntimeError internalError.
//   RemoteContentStoreClient store;
//   std::optional<OCIIndex> index = store.get<OCIIndex>(image.digest());   // none when the service lacks it
#pragma once

#include "Cofferly/BlobStore.h"

namespace ContainerImagesServiceClient {

class RemoteContentStoreClient final : public Cofferly::BlobStore {
public:
    using BlobStore::get;
    // Null when the service answers notFound or names no path.
    std::unique_ptr<Cofferly::BlobContent> get(const std::string& digest) override;
    Cofferly::BlobDeletion deleteDigests(const std::vector<std::string>& digests) override;
    Cofferly::BlobDeletion deleteKeeping(const std::vector<std::string>& digests) override;
    Cofferly::IngestSession newIngestSession() override;
    std::vector<std::string> completeIngestSession(const std::string& id) override;
    void cancelIngestSession(const std::string& id) override;
    // 0 when the reply holds no size.
    std::uint64_t totalAllocatedSize() override;
};

} // namespace ContainerImagesServiceClient
