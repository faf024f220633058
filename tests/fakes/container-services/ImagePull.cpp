/*
 * Pulls an image from a registry into a blob store in a fixed order: resolve the reference, read
 * the top-level document and the wanted manifests, work out which configurations and layers the
 * store lacks, download those in parallel, then store the manifests and the index. Nothing is
 * stored before the platform is known to be present and the total size has been reported. A
 * configuration read early travels along in memory, so the download step need not ask the registry
 * for it twice. The caller gets a description back and has to record the image in the model
 * itself.
 */
#include "ImagePull.h"

#include "ImageContent.h"

#include "Cofferly/ImageReference.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"

#include "app/base/JsonWriter.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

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

// Holds references only, so the client and the name must outlive it. Indexes, manifests and early
// configurations pass manifestSizeLimit; other blobs take the default of 1 GiB.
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

// The top-level index (as served, or made around a single manifest) and the manifests to pull: every one, or
// the platform's; none when the image lacks the platform.
struct ServedImage {
    std::string indexBytes;
    std::vector<std::string> manifests;
    std::map<std::string, std::string> fetched; // blobs read before the pull's size was known, by digest
};

// An index keeps its bytes as served even when a platform narrows the manifests, so its digest
// stays the registry's. A single manifest names no platform itself, so its configuration has to be
// read to learn it.
ServedImage readServedImage(const Fetch& fetch, const OCIDescriptor& top,
                            const std::optional<Cofferly::OCIPlatform>& platform) {
    ServedImage served;
    if (isIndex(top.mediaType)) {
        served.indexBytes = fetch(top, OCIRegistryClient::manifestSizeLimit);
        for (const OCIDescriptor& entry : pallinor::decodeJson<Cofferly::OCIIndex>(served.indexBytes).manifests) {
            // With a platform asked for, an entry that states none is passed over; without one,
            // every entry is taken.
            if (!platform || (entry.platform && *entry.platform == *platform)) {
                served.manifests.push_back(fetch(entry, OCIRegistryClient::manifestSizeLimit));
            }
        }
        return served;
    }
    const std::string manifest = fetch(top, OCIRegistryClient::manifestSizeLimit);
    const OCIDescriptor config = pallinor::decodeJson<Cofferly::OCIManifest>(manifest).config;
    const std::string& configBytes = served.fetched[config.digest] =
        fetch(config, OCIRegistryClient::manifestSizeLimit);
    const Cofferly::OCIPlatform configured = configPlatform(configBytes);
    if (!platform || configured == *platform) {
        served.manifests.push_back(manifest);
    }
    served.indexBytes = singleEntryIndex(OCIDescriptor{top.mediaType, top.digest, top.size}, configured);
    return served;
}

// The configurations and layers of the manifests that the store lacks, each once.
std::vector<OCIDescriptor> missingBlobs(Cofferly::BlobStore& store, const std::vector<std::string>& manifests) {
    std::vector<OCIDescriptor> missing;
    std::set<std::string> seen;
    for (const std::string& bytes : manifests) {
        const auto manifest = pallinor::decodeJson<Cofferly::OCIManifest>(bytes);
        std::vector<OCIDescriptor> blobs = manifest.layers;
        blobs.insert(blobs.begin(), manifest.config);
        for (const OCIDescriptor& blob : blobs) {
            // The insert comes first, so a digest shared by several manifests is looked up once:
            // two manifests with one common layer and separate configurations give at most three
            // blobs.
            if (seen.insert(blob.digest).second && store.get(blob.digest) == nullptr) {
                missing.push_back(blob);
            }
        }
    }
    return missing;
}

// Runs `fetchOne` for every blob on up to `downloads` threads at once; the first failure is thrown once every
// thread has stopped, and no blob is started after it.
void fetchAll(const std::vector<OCIDescriptor>& blobs, std::int64_t downloads,
              const std::function<void(const OCIDescriptor&)>& fetchOne) {
    // The counter hands each index to one thread only. The callback runs on several threads at
    // once, so whatever it touches must stand concurrent calls.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t at; !failed && (at = next++) < blobs.size();) {
            try {
                fetchOne(blobs[at]);
            } catch (...) {
                std::lock_guard lock(mutex);
                // Keeps the first exception when several threads fail; the flag stops the others
                // before they claim another blob, while downloads under way run to their end.
                failure = failure ? failure : std::current_exception();
                failed = true;
            }
        }
    };
    {
        // At least one thread and no more than there are blobs: downloads 0 gives 1, downloads 3
        // with two blobs gives 2, and an empty list gives one thread that ends at once.
        const auto threads =
            std::clamp<std::int64_t>(downloads, 1, std::max<std::int64_t>(1, static_cast<std::int64_t>(blobs.size())));
        std::vector<std::jthread> workers;
        for (std::int64_t index = 0; index < threads; ++index) {
            workers.emplace_back(work);
        }
    }
    // The block above has joined every jthread by now, so the failure is read without the lock.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

Json pullImage(Cofferly::BlobStore& store, const std::string& reference,
               const std::optional<Cofferly::OCIPlatform>& platform, bool insecure, std::int64_t maxConcurrentDownloads,
               const ProgressReport& report) {
    const Cofferly::ImageReference parsed = Cofferly::ImageReference::parse(reference);
    OCIRegistryClient client(reference, insecure, std::nullopt);
    const Fetch fetch{client, parsed.path()};
    // A digest wins over a tag, and a reference with neither asks for "latest".
    const OCIDescriptor top = client.resolve(parsed.path(), parsed.digest().value_or(parsed.tag().value_or("latest")));
    const ServedImage served = readServedImage(fetch, top, platform);
    if (served.manifests.empty()) {
        throw ContainerRuntimeError(Code::unsupported, "image " + reference + " has no platform " +
                                                           (platform ? platform->text() : std::string()));
    }

    const std::vector<OCIDescriptor> blobs = missingBlobs(store, served.manifests);
    std::int64_t total = 0;
    for (const OCIDescriptor& blob : blobs) {
        total += blob.size;
    }
    report({ProgressUpdateEvent::addTotalSize(total)});
    fetchAll(blobs, maxConcurrentDownloads, [&](const OCIDescriptor& blob) {
        const auto early = served.fetched.find(blob.digest);
        storeBlob(store, early != served.fetched.end() ? early->second : fetch(blob));
        report({ProgressUpdateEvent::addSize(blob.size), ProgressUpdateEvent::addItems(1)});
    });
    // Manifests and the index land last, so a stored index never names content that is not there.
    for (const std::string& bytes : served.manifests) {
        storeBlob(store, bytes);
    }
    // A Docker manifest list keeps its media type, since its bytes are stored unchanged; an index
    // made around a single manifest is always labelled as an OCI index.
    OCIDescriptor descriptor{isIndex(top.mediaType) ? top.mediaType : Media::index, storeBlob(store, served.indexBytes),
                             static_cast<std::int64_t>(served.indexBytes.size())};
    descriptor.annotations = std::map<std::string, std::string>{{Cofferly::OCIAnnotationKeys::imageName, reference}};
    return Json{{"reference", reference}, {"descriptor", descriptor.toJSON()}};
}

} // namespace fakeservices
