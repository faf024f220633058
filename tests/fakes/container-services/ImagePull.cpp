#include "ImagePull.h"

#include "ImageContent.h"

#include "Cofferly/ImageReference.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"

#include "app/base/JsonWriter.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIDescriptor;
using Cofferly::OCIRegistryClient;
using Code = ContainerRuntimeError::Code;
using TerminalProgress::ProgressUpdateEvent;
namespace Media = Cofferly::OCIMediaTypes;

// The fake holds a blob in memory while it arrives; larger layers are no test's.
constexpr std::uint64_t blobSizeLimit = std::uint64_t{1} << 30;

struct Fetch {
    OCIRegistryClient& client;
    const std::string& name;

    std::string operator()(const OCIDescriptor& descriptor, std::uint64_t limit = blobSizeLimit) const {
        const std::vector<std::uint8_t> data = client.fetchData(name, descriptor, limit);
        return {data.begin(), data.end()};
    }
};

bool isIndex(const std::string& mediaType) {
    return mediaType == Media::index || mediaType == Media::dockerManifestList;
}

} // namespace

Json pullImage(Cofferly::BlobStore& store, const std::string& reference,
               const std::optional<Cofferly::OCIPlatform>& platform, bool insecure, const ProgressReport& report) {
    const Cofferly::ImageReference parsed = Cofferly::ImageReference::parse(reference);
    const std::string tagOrDigest = parsed.digest().value_or(parsed.tag().value_or("latest"));
    OCIRegistryClient client(reference, insecure, std::nullopt);
    const Fetch fetch{client, parsed.path()};
    const OCIDescriptor top = client.resolve(parsed.path(), tagOrDigest);

    // The top-level index (as served, or made around a single manifest) and the manifests to pull.
    std::string indexBytes;
    std::vector<std::string> manifests;
    std::map<std::string, std::string> fetched; // blobs read before the pull's size was known
    if (isIndex(top.mediaType)) {
        indexBytes = fetch(top, OCIRegistryClient::manifestSizeLimit);
        for (const OCIDescriptor& entry : pallinor::decodeJson<Cofferly::OCIIndex>(indexBytes).manifests) {
            if (!platform || (entry.platform && *entry.platform == *platform)) {
                manifests.push_back(fetch(entry, OCIRegistryClient::manifestSizeLimit));
            }
        }
    } else {
        manifests.push_back(fetch(top, OCIRegistryClient::manifestSizeLimit));
        const OCIDescriptor config = pallinor::decodeJson<Cofferly::OCIManifest>(manifests.front()).config;
        const std::string& configBytes = fetched[config.digest] = fetch(config, OCIRegistryClient::manifestSizeLimit);
        const Cofferly::OCIPlatform served = configPlatform(configBytes);
        if (platform && !(served == *platform)) {
            manifests.clear();
        }
        indexBytes = singleEntryIndex(OCIDescriptor{top.mediaType, top.digest, top.size}, served);
    }
    if (manifests.empty()) {
        throw ContainerRuntimeError(Code::unsupported, "image " + reference + " has no platform " +
                                                           (platform ? platform->text() : std::string()));
    }

    std::vector<OCIDescriptor> blobs;
    for (const std::string& bytes : manifests) {
        const auto manifest = pallinor::decodeJson<Cofferly::OCIManifest>(bytes);
        blobs.push_back(manifest.config);
        blobs.insert(blobs.end(), manifest.layers.begin(), manifest.layers.end());
    }
    std::erase_if(blobs, [&](const OCIDescriptor& blob) { return store.get(blob.digest) != nullptr; });
    std::int64_t total = 0;
    for (const OCIDescriptor& blob : blobs) {
        total += blob.size;
    }
    report({ProgressUpdateEvent::addTotalSize(total)});
    for (const OCIDescriptor& blob : blobs) {
        if (store.get(blob.digest) == nullptr) {
            const auto early = fetched.find(blob.digest);
            storeBlob(store, early != fetched.end() ? early->second : fetch(blob));
        }
        report({ProgressUpdateEvent::addSize(blob.size), ProgressUpdateEvent::addItems(1)});
    }
    // Manifests and the index land last, so a stored index never names content that is not there.
    for (const std::string& bytes : manifests) {
        storeBlob(store, bytes);
    }
    OCIDescriptor descriptor{Media::index, storeBlob(store, indexBytes), static_cast<std::int64_t>(indexBytes.size())};
    if (isIndex(top.mediaType)) {
        descriptor.mediaType = top.mediaType;
    }
    descriptor.annotations = std::map<std::string, std::string>{{Cofferly::OCIAnnotationKeys::imageName, reference}};
    return Json{{"reference", reference}, {"descriptor", descriptor.toJSON()}};
}

} // namespace fakeservices
