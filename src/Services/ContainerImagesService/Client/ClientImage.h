// ClientImage: one image of the images service's local store (its reference and the descriptor of its top-level
// content, an OCI index) with the service's image operations: listing and lookup, the short and the stored form
// of references, reading the image's index, manifests and configurations through its content store, transfers
// (pull, fetch, push, tag, delete, save, load), unpacking and root file system snapshots, the store's clean-up
// and disk usage, and the display record of the image.
// Every service call opens a connection of its own for one request and waits for the reply however long the
// service works (no request has a time-out, so a stop has no effect); nothing is cached, logged or retried. Calls
// block and throw ContainerRuntimeError (the service's error replies with their own code, a missing reply value
// as empty "<key> not received"), pallinor::DecodingError for JSON that is not the record, and file errors.
// A plain value, usable from any thread; copies share the content store.
//   const ClientImage image = ClientImage::get("alpine", config);   // docker.io/library/alpine:latest
//   const OCIImageConfig settings = image.config(OCIPlatform::current());
//   const Filesystem rootfs = image.getCreateSnapshot(OCIPlatform::current(), progressHandler);
#pragma once

#include "Cofferly/BlobStore.h"
#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/OCIImageConfig.h"
#include "Cofferly/OCIPlatform.h"
#include "Cofferly/RequestScheme.h"
#include "ContainerPersistence/ContainerSystemConfig.h"
#include "ContainerResource/Container/Filesystem.h"
#include "ContainerResource/Image/ImageDescription.h"
#include "ContainerResource/Image/ImageResource.h"
#include "ContainerXPC/XPCMessage.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace ContainerImagesServiceClient {

struct ImageLoadResult;
struct ImageLookup;
struct ImageDiskUsage;

class ClientImage {
public:
    using SystemConfig = ContainerPersistence::ContainerSystemConfig;
    using ProgressUpdateHandler = TerminalProgress::ProgressUpdateHandler;

    // Reads content through the images service.
    explicit ClientImage(ContainerResource::ImageDescription description);
    // Reads content through another store, such as a local OCI layout.
    ClientImage(ContainerResource::ImageDescription description, std::shared_ptr<Cofferly::BlobStore> contentStore);

    const ContainerResource::ImageDescription& description() const { return description_; }
    const std::string& reference() const { return description_.reference; }
    const Cofferly::OCIDescriptor& descriptor() const { return description_.descriptor; }
    const std::string& digest() const { return description_.descriptor.digest; }

    // Listing and lookup: each lookup lists the service's images once.
    static std::vector<ClientImage> list(std::stop_token stop = {});
    // The image stored under the name annotation of the reference's normalized form, else the first whose
    // reference is the text as given or its stored form; notFound "image with reference <reference>" otherwise.
    // A reference that does not parse fails with its parse error.
    static ClientImage get(const std::string& reference, const SystemConfig& config, std::stop_token stop = {});
    // The images found, in the order of the names; the names not found or not parsing go to `error`.
    static ImageLookup get(const std::vector<std::string>& names, const SystemConfig& config,
                           std::stop_token stop = {});

    // The stored form: the registry domain added to a reference without one, then the reference normalized;
    // the guest-init image's own text stays as it is.
    static std::string normalizeReference(const std::string& reference, const SystemConfig& config);
    // The short form for display: the configured registry domain taken off (and "library/" on Docker Hub);
    // references on other registries unchanged.
    static std::string denormalizeReference(const std::string& reference, const SystemConfig& config);

    // Content: notFound "content with digest <digest>" for a blob the store lacks; unsupported "platform <text>"
    // when the index has no entry for the platform.
    Cofferly::OCIIndex index() const;
    Cofferly::OCIManifest manifest(const Cofferly::OCIPlatform& platform) const;
    Cofferly::OCIImageConfig config(const Cofferly::OCIPlatform& platform) const;
    // The index's first entry when the index is marked indirect, else the image's own descriptor.
    Cofferly::OCIDescriptor resolved() const;

    // Transfers. A progress handler, when given, receives the service's progress while the request waits.
    static ClientImage pull(const std::string& reference, const std::optional<Cofferly::OCIPlatform>& platform,
                            Cofferly::RequestScheme scheme, const SystemConfig& config,
                            const ProgressUpdateHandler& progressUpdate, std::int64_t maxConcurrentDownloads,
                            std::stop_token stop = {});
    // The local image when it is there (with the platform's content, when one is asked for), else pull's.
    static ClientImage fetch(const std::string& reference, const std::optional<Cofferly::OCIPlatform>& platform,
                             Cofferly::RequestScheme scheme, const SystemConfig& config,
                             const ProgressUpdateHandler& progressUpdate, std::int64_t maxConcurrentDownloads,
                             std::stop_token stop = {});
    void push(const std::optional<Cofferly::OCIPlatform>& platform, Cofferly::RequestScheme scheme,
              const SystemConfig& config, const ProgressUpdateHandler& progressUpdate, std::stop_token stop = {}) const;
    // The new reference goes out as given; callers wanting the stored form normalize it first.
    ClientImage tag(const std::string& newReference, std::stop_token stop = {}) const;
    // The service's "delete", of the reference as given.
    static void remove(const std::string& reference, bool garbageCollect, std::stop_token stop = {});
    static void save(const std::vector<std::string>& references, const std::string& out,
                     const std::optional<Cofferly::OCIPlatform>& platform, const SystemConfig& config,
                     std::stop_token stop = {});
    static ImageLoadResult load(const std::string& from, bool force, std::stop_token stop = {});

    // Unpacking and snapshots; without a platform the service chooses.
    void unpack(const std::optional<Cofferly::OCIPlatform>& platform, const ProgressUpdateHandler& progressUpdate,
                std::stop_token stop = {}) const;
    ContainerResource::Filesystem getSnapshot(const Cofferly::OCIPlatform& platform, std::stop_token stop = {}) const;
    void deleteSnapshot(const std::optional<Cofferly::OCIPlatform>& platform, std::stop_token stop = {}) const;
    // The snapshot, unpacked first when the service has none (notFound); no second attempt after that.
    ContainerResource::Filesystem getCreateSnapshot(const Cofferly::OCIPlatform& platform,
                                                    const ProgressUpdateHandler& progressUpdate,
                                                    std::stop_token stop = {}) const;
    // The blobs no image refers to any more, removed: their digests and the bytes freed.
    static Cofferly::BlobDeletion cleanUpOrphanedBlobs(std::stop_token stop = {});
    static ImageDiskUsage calculateDiskUsage(const std::set<std::string>& activeReferences, std::stop_token stop = {});

    // The display record: one variant per platform whose manifest and configuration can be read, the earliest
    // creation time among them (the Unix epoch without one) and the short reference.
    ContainerResource::ImageResource toImageResource(const SystemConfig& config) const;
    // The stored size of the first platform image (manifest, configuration and layers), passing over entries
    // without a platform and attestations; 0 without one.
    static std::int64_t getFullImageSize(const ClientImage& image);

private:
    // The images of a reply's imageDescriptions; empty "imageDescriptions not received" without them.
    static std::vector<ClientImage> imagesOf(const ContainerXPC::XPCMessage& reply);

    std::shared_ptr<Cofferly::BlobStore> contentStore_;
    ContainerResource::ImageDescription description_;
};

struct ImageLookup {
    std::vector<ClientImage> images;
    std::vector<std::string> error;
};

struct ImageLoadResult {
    std::vector<ClientImage> images;
    // The archive members the service did not take.
    std::vector<std::string> rejectedMembers;
};

struct ImageDiskUsage {
    std::int64_t totalCount = 0;
    std::int64_t activeCount = 0;
    std::uint64_t totalSize = 0;
    // What removing the images not in use would free.
    std::uint64_t reclaimableSize = 0;
};

} // namespace ContainerImagesServiceClient
