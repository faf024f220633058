// Unpacking an image into root file system snapshots, reading and deleting them, and the store's clean-up and
// disk usage. How the service unpacks and what it counts as orphaned or active is the service's.
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include "Services/ContainerAPIService/Client/ProgressReportingSend.h"
#include "Services/ContainerImagesService/Client/ImagesServiceRequest.h"

namespace ContainerImagesServiceClient {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIPlatform;
using ContainerResource::Filesystem;

// Builds the request shared by unpack, getSnapshot and deleteSnapshot. The platform key is left
// out when no platform is given, so the service can tell "none named" from a particular one.
XPCMessage imageRequest(ImagesServiceXPCRoute route, const ClientImage& image,
                        const std::optional<OCIPlatform>& platform) {
    XPCMessage request = makeRequest(route);
    setJson(request, ImagesServiceXPCKeys::imageDescription, image.description());
    if (platform) {
        setJson(request, ImagesServiceXPCKeys::ociPlatform, *platform);
    }
    return request;
}

} // namespace

// The reply is dropped: a normal return is the only sign of success, and the snapshot itself must
// be fetched with getSnapshot.
void ClientImage::unpack(const std::optional<OCIPlatform>& platform, const ProgressUpdateHandler& progressUpdate,
                         std::stop_token stop) const {
    XPCMessage request = imageRequest(ImagesServiceXPCRoute::imageUnpack, *this, platform);
    ContainerAPIClient::sendReportingProgress(imagesService, request, progressUpdate, std::move(stop));
}

Filesystem ClientImage::getSnapshot(const OCIPlatform& platform, std::stop_token stop) const {
    const XPCMessage reply =
        sendToImagesService(imageRequest(ImagesServiceXPCRoute::snapshotGet, *this, platform), std::move(stop));
    // A reply without a file system throws ContainerRuntimeError empty, not notFound, so
    // getCreateSnapshot does not answer it by unpacking.
    return receivedJson<Filesystem>(reply, ImagesServiceXPCKeys::filesystem);
}

void ClientImage::deleteSnapshot(const std::optional<OCIPlatform>& platform, std::stop_token stop) const {
    sendToImagesService(imageRequest(ImagesServiceXPCRoute::snapshotDelete, *this, platform), std::move(stop));
}

// Reads the snapshot first and unpacks only when the service answers notFound, so an existing
// snapshot costs one request and a missing one costs three: get, unpack, get.
Filesystem ClientImage::getCreateSnapshot(const OCIPlatform& platform, const ProgressUpdateHandler& progressUpdate,
                                          std::stop_token stop) const {
    try {
        return getSnapshot(platform, stop);
    } catch (const ContainerRuntimeError& error) {
        // Other failures say nothing about whether the snapshot exists, so they pass on instead of
        // starting an unpack.
        if (!error.isCode(ContainerRuntimeError::Code::notFound)) {
            throw;
        }
    }
    unpack(platform, progressUpdate, stop);
    // This second read lies outside the try: a notFound now goes to the caller and there is no
    // further round. The stop token is moved only here because the earlier calls needed it too.
    return getSnapshot(platform, std::move(stop));
}

Cofferly::BlobDeletion ClientImage::cleanUpOrphanedBlobs(std::stop_token stop) {
    const XPCMessage reply =
        sendToImagesService(makeRequest(ImagesServiceXPCRoute::imageCleanupOrphanedBlobs), std::move(stop));
    // The digest list is required and its absence throws.
    std::vector<std::string> digests = receivedJson<std::vector<std::string>>(reply, ImagesServiceXPCKeys::digests);
    return {std::move(digests), uint64(reply, ImagesServiceXPCKeys::imageSize)};
}

ImageDiskUsage ClientImage::calculateDiskUsage(const std::set<std::string>& activeReferences, std::stop_token stop) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::imageDiskUsage);
    // The set is copied into a vector to be sent as a JSON list, which therefore holds each
    // reference once, in sorted order.
    setJson(request, ImagesServiceXPCKeys::activeImageReferences,
            std::vector<std::string>(activeReferences.begin(), activeReferences.end()));
    const XPCMessage reply = sendToImagesService(request, std::move(stop));
    // The values are placed by position, so their order here must follow the fields of
    // ImageDiskUsage: the two counts, then the two sizes.
    return {int64(reply, ImagesServiceXPCKeys::totalCount), int64(reply, ImagesServiceXPCKeys::activeCount),
            uint64(reply, ImagesServiceXPCKeys::imageSize), uint64(reply, ImagesServiceXPCKeys::reclaimableSize)};
}

} // namespace ContainerImagesServiceClient
