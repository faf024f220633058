// The fake images service's transfers: pulls from a registry (ImagePull.h) and saves to and loads from OCI
// archives (ImageArchive.h), each image kept in the model's "images".
#include "ImageArchive.h"
#include "ImagePull.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

namespace fakeservices {

using ContainerXPC::XPCServer;

// Each handler opens the content store anew for its request and holds the services by reference,
// so they must outlive the routes.
Routes imageTransferRoutes(FakeServices& services) {
    Routes routes;
    routes["imagePull"] = XPCServer::route([&services](const XPCMessage& request) {
        Cofferly::LocalBlobStore store = contentStore(services);
        const Json description = pullImage(store, requiredString(request, "imageReference"), requestedPlatform(request),
                                           request.boolean("insecureFlag"), request.int64("maxConcurrentDownloads"),
                                           requestProgress(request));
        // Reached only when the whole pull succeeded, so a failed one adds no image to the model,
        // though blobs it had already stored may remain.
        keepImage(services, description);
        XPCMessage reply = request.reply();
        setJson(reply, "imageDescription", description);
        return reply;
    });
    routes["imageSave"] = XPCServer::route([&services](const XPCMessage& request) {
        Cofferly::LocalBlobStore store = contentStore(services);
        // Saves the descriptions the request carries, without looking them up in the model.
        saveArchive(store, requestedImages(request), requestedPlatform(request), requiredString(request, "filePath"));
        return request.reply();
    });
    routes["imageLoad"] = XPCServer::route([&services](const XPCMessage& request) {
        Cofferly::LocalBlobStore store = contentStore(services);
        const LoadedArchive loaded =
            loadArchive(store, requiredString(request, "filePath"), request.boolean("forceLoad"));
        // Images are kept in the archive's order, so of two with the same reference the later one
        // stays.
        for (const Json& image : loaded.images) {
            keepImage(services, image);
        }
        XPCMessage reply = request.reply();
        setJson(reply, "imageDescriptions", loaded.images);
        // Members the loader rejected go back to the caller as data beside the images that were
        // loaded.
        setJson(reply, "rejectedMembers", loaded.rejectedMembers);
        return reply;
    });
    return routes;
}

} // namespace fakeservices
