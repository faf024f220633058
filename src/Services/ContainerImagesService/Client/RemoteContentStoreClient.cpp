/*
 * Carries out the blob store's operations as requests to the images service, keeping no state
 * between calls. Blob contents do not travel in the messages: reading gets a file path from the
 * service, and writing uses a folder it hands out. An ingest runs in order: newIngestSession gives
 * the id and folder, the caller fills the folder, then passes the id to completeIngestSession or
 * cancelIngestSession.
 */
#include "Services/ContainerImagesService/Client/RemoteContentStoreClient.h"

#include "Services/ContainerImagesService/Client/ImagesServiceRequest.h"

namespace ContainerImagesServiceClient {
namespace {

using Cofferly::BlobDeletion;
using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;

// Shared by both deletions. The digests key carries the request's list on the way out and the
// deleted digests on the way back, so the two lists may differ.
BlobDeletion sendDeletion(ImagesServiceXPCRoute route, const std::vector<std::string>& digests) {
    XPCMessage request = makeRequest(route);
    setJson(request, ImagesServiceXPCKeys::digests, digests);
    const XPCMessage reply = sendToImagesService(request);
    auto deleted = decodedJson<std::vector<std::string>>(reply, ImagesServiceXPCKeys::digests);
    // An empty list is a valid answer meaning nothing was deleted; only a missing list is an
    // error.
    if (!deleted) {
        throw ContainerRuntimeError(Code::internalError, "failed to delete digests");
    }
    return {std::move(*deleted), uint64(reply, ImagesServiceXPCKeys::imageSize)};
}

} // namespace

std::unique_ptr<Cofferly::BlobContent> RemoteContentStoreClient::get(const std::string& digest) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::contentGet);
    set(request, ImagesServiceXPCKeys::digest, digest);
    std::optional<std::string> path;
    try {
        path = string(sendToImagesService(request), ImagesServiceXPCKeys::contentPath);
    } catch (const ContainerRuntimeError& error) {
        // Only notFound turns into a null result; other errors must not look like a missing blob.
        if (!error.isCode(Code::notFound)) {
            throw;
        }
    }
    if (!path) {
        return nullptr;
    }
    return std::make_unique<Cofferly::LocalBlobContent>(std::move(*path));
}

BlobDeletion RemoteContentStoreClient::deleteDigests(const std::vector<std::string>& digests) {
    return sendDeletion(ImagesServiceXPCRoute::contentDelete, digests);
}

// Sends its list under the same key as deleteDigests, so the route alone tells the service how to
// treat it.
BlobDeletion RemoteContentStoreClient::deleteKeeping(const std::vector<std::string>& digests) {
    return sendDeletion(ImagesServiceXPCRoute::contentClean, digests);
}

Cofferly::IngestSession RemoteContentStoreClient::newIngestSession() {
    const XPCMessage reply = sendToImagesService(makeRequest(ImagesServiceXPCRoute::contentIngestStart));
    auto id = string(reply, ImagesServiceXPCKeys::ingestSessionId);
    auto directory = string(reply, ImagesServiceXPCKeys::directory);
    // Both values are needed: without the id the session cannot be ended, and without the folder
    // there is nowhere to write.
    if (!id || !directory) {
        throw ContainerRuntimeError(Code::internalError, "failed create new ingest session");
    }
    return {std::move(*id), std::move(*directory)};
}

// Returns the digests the service reports for the session.
std::vector<std::string> RemoteContentStoreClient::completeIngestSession(const std::string& id) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::contentIngestComplete);
    set(request, ImagesServiceXPCKeys::ingestSessionId, id);
    auto digests = decodedJson<std::vector<std::string>>(sendToImagesService(request), ImagesServiceXPCKeys::digests);
    if (!digests) {
        throw ContainerRuntimeError(Code::internalError, "failed to complete ingest session " + id);
    }
    return std::move(*digests);
}

void RemoteContentStoreClient::cancelIngestSession(const std::string& id) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::contentIngestCancel);
    set(request, ImagesServiceXPCKeys::ingestSessionId, id);
    // The reply is ignored; a failure shows only as an exception.
    sendToImagesService(request);
}

std::uint64_t RemoteContentStoreClient::totalAllocatedSize() {
    return uint64(sendToImagesService(makeRequest(ImagesServiceXPCRoute::contentSize)),
                  ImagesServiceXPCKeys::imageSize);
}

} // namespace ContainerImagesServiceClient
