// ImageContent: what the fake images service's routes share about its content: the OCI layout at S/content
// (a LocalBlobStore), the blobs an image reaches, the images of the model, and the decoding of the records a
// request carries. An image's top-level content is always an index, so every image is read the same way.
//   Cofferly::LocalBlobStore store = contentStore(services);
//   const Cofferly::OCIIndex index = imageIndex(store, image);
#pragma once

#include "FakeServices.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/LocalBlobStore.h"
#include "Cofferly/OCIDescriptor.h"
#include "ContainerXPC/XPCMessage.h"
#include "TerminalProgress/ProgressUpdateEvent.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fakeservices {

// The store of S/content, with its oci-layout file written when missing.
Cofferly::LocalBlobStore contentStore(const FakeServices& services);

// Writes the bytes as one blob of the store; gives its digest.
std::string storeBlob(Cofferly::BlobStore& store, std::string_view bytes);

// The digests of every blob the content `digest` names, itself included: indexes, manifests, configurations and
// layers. A blob the store lacks ends its branch.
void collectReachable(Cofferly::BlobStore& store, const std::string& digest, std::set<std::string>& reached);
// The digests the images of the model reach.
std::set<std::string> reachableFromImages(Cofferly::BlobStore& store, const Json& images);

// The reply of a deletion of blobs: the digests deleted and the bytes freed.
ContainerXPC::XPCMessage deletionReply(const ContainerXPC::XPCMessage& request, const Cofferly::BlobDeletion& deletion);

// Puts the image into the model's list, in place of one of the same reference.
void keepImage(FakeServices& services, const Json& description);

// The platform an image configuration names.
Cofferly::OCIPlatform configPlatform(std::string_view configBytes);
// The bytes of an index whose one entry is the manifest, carrying the platform: the form of an image whose
// source held a single manifest.
std::string singleEntryIndex(Cofferly::OCIDescriptor manifest, Cofferly::OCIPlatform platform);

// Sends progress batches to the request's progress endpoint; does nothing for a request without one.
using ProgressReport = std::function<void(const std::vector<TerminalProgress::ProgressUpdateEvent>&)>;
ProgressReport requestProgress(const ContainerXPC::XPCMessage& request);

// The request's "imageDescription", "imageDescriptions" and "ociPlatform" (none when absent), checked to decode
// as their records; invalidArgument for values that do not.
Json requestedImage(const ContainerXPC::XPCMessage& request);
Json requestedImages(const ContainerXPC::XPCMessage& request);
std::optional<Cofferly::OCIPlatform> requestedPlatform(const ContainerXPC::XPCMessage& request);

// The image's top-level index; notFound when the store lacks it.
Cofferly::OCIIndex imageIndex(Cofferly::BlobStore& store, const Json& image);
// The index entry of the platform (a platform's first equal entry); unsupported when there is none.
Cofferly::OCIDescriptor platformEntry(const Cofferly::OCIIndex& index, const Cofferly::OCIPlatform& platform,
                                      const std::string& reference);
// A manifest or index blob decoded; notFound "content with digest <digest> not found" when the store lacks it.
template<class T>
T storedRecord(Cofferly::BlobStore& store, const std::string& digest) {
    std::optional<T> record = store.get<T>(digest);
    if (!record) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::notFound,
                                              "content with digest " + digest + " not found");
    }
    return *std::move(record);
}

} // namespace fakeservices
