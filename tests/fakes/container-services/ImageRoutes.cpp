// The fake images service's images: the model's "images", a list of ImageDescription records whose descriptors
// name top-level indexes in the content store (ContentRoutes.cpp). Pushes reach no registry: the request log
// is their record.
#include "ImageContent.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;
namespace fs = std::filesystem;

const Json::json_pointer imageReference("/reference");

// Hands out a copy, because the entry found lives in the local model that ends with this call.
Json imageNamed(FakeServices& services, const std::string& reference) {
    Json model = services.read();
    Json& images = listIn(model, "images");
    const Json* image = findEntry(images, imageReference, reference);
    if (image == nullptr) {
        throw ContainerRuntimeError(Code::notFound, "image " + reference + " not found");
    }
    return *image;
}

// The bytes of the stored blobs `counted` picks, as their files hold them.
std::uint64_t storedBytes(Cofferly::LocalBlobStore& store, const std::function<bool(const std::string&)>& counted) {
    std::uint64_t total = 0;
    std::error_code error;
    // The error code turns a missing blob folder into an empty listing, so a store without blobs
    // counts 0 bytes. The prefix rebuilds the digest from the file name, in the form the reachable
    // sets use.
    for (const auto& item : fs::directory_iterator(store.root() / "blobs" / "sha256", error)) {
        if (item.is_regular_file() && counted("sha256:" + item.path().filename().string())) {
            total += item.file_size();
        }
    }
    return total;
}

} // namespace

// Each handler holds the services by reference, so they must outlive the routes. Listing, pushing
// and disk usage work on a model they read themselves; tagging and deleting edit the list inside
// change.
Routes imageRoutes(FakeServices& services) {
    Routes routes;
    routes["imageList"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        XPCMessage reply = request.reply();
        setJson(reply, "imageDescriptions", listIn(model, "images"));
        return reply;
    });
    routes["imageTag"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string reference = requiredString(request, "imageReference");
        const std::string newReference = requiredString(request, "imageNewReference");
        const Json tagged = services.change([&](Json& model) {
            Json& images = listIn(model, "images");
            const Json* image = findEntry(images, imageReference, reference);
            if (image == nullptr) {
                throw ContainerRuntimeError(Code::notFound, "image " + reference + " not found");
            }
            // The new record is built before the list is touched, because `image` points into it
            // and removal may move or destroy that entry. This also makes tagging an image with
            // its own name work: the old entry goes and the same content returns at the end of the
            // list.
            Json description = {{"reference", newReference}, {"descriptor", (*image)["descriptor"]}};
            removeEntry(images, imageReference, newReference);
            images.push_back(description);
            return description;
        });
        XPCMessage reply = request.reply();
        setJson(reply, "imageDescription", tagged);
        return reply;
    });
    routes["imageDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string reference = requiredString(request, "imageReference");
        // Gives back the images left after the removal, which the collection below takes as its
        // roots.
        const Json remaining = services.change([&](Json& model) {
            Json& images = listIn(model, "images");
            if (!removeEntry(images, imageReference, reference)) {
                throw ContainerRuntimeError(Code::notFound, "image " + reference + " not found");
            }
            return images;
        });
        // Blobs that another image still reaches are kept, so deleting one of two tags of the same
        // content frees none of it. Without the flag the blobs stay in the store until a later
        // collection, such as imageCleanupOrphanedBlobs.
        if (request.boolean("garbageCollect")) {
            Cofferly::LocalBlobStore store = contentStore(services);
            const std::set<std::string> kept = reachableFromImages(store, remaining);
            store.deleteKeeping({kept.begin(), kept.end()});
        }
        return request.reply();
    });
    routes["imagePush"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json image = imageNamed(services, requiredString(request, "imageReference"));
        if (const auto platform = requestedPlatform(request)) {
            Cofferly::LocalBlobStore store = contentStore(services);
            // Called for its exceptions alone: a missing index gives notFound and a missing
            // platform gives unsupported. A push without a platform checks only that the model
            // lists the image.
            platformEntry(imageIndex(store, image), *platform, image["reference"].get<std::string>());
        }
        return request.reply();
    });
    routes["imageCleanupOrphanedBlobs"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        Cofferly::LocalBlobStore store = contentStore(services);
        // Walks from all images of the model, so what goes is what none of them reaches.
        const std::set<std::string> kept = reachableFromImages(store, listIn(model, "images"));
        return deletionReply(request, store.deleteKeeping({kept.begin(), kept.end()}));
    });
    routes["imageDiskUsage"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json active = requiredJson(request, "activeImageReferences");
        Json model = services.read();
        const Json& images = listIn(model, "images");
        Json activeImages = Json::array();
        for (const Json& image : images) {
            // Goes through the model's images rather than the request's list, so a reference given
            // twice counts once and an unknown one counts not at all.
            if (std::find(active.begin(), active.end(), image["reference"]) != active.end()) {
                activeImages.push_back(image);
            }
        }
        Cofferly::LocalBlobStore store = contentStore(services);
        const std::set<std::string> inUse = reachableFromImages(store, activeImages);
        XPCMessage reply = request.reply();
        reply.set("totalCount", static_cast<std::int64_t>(images.size()));
        reply.set("activeCount", static_cast<std::int64_t>(activeImages.size()));
        reply.set("imageSize", storedBytes(store, [](const std::string&) { return true; }));
        // Takes in every blob that no active image reaches, orphans included. With a shared layer
        // of 10 bytes, 5 bytes only in active image A and 7 only in inactive image B, imageSize is
        // 22 and reclaimableSize is 7.
        reply.set("reclaimableSize", storedBytes(store, [&](const std::string& d) { return !inUse.contains(d); }));
        return reply;
    });
    return routes;
}

} // namespace fakeservices
