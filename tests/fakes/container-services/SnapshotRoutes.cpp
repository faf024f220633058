// The fake images service's snapshots: an image unpacked for a platform is the folder
// S/snapshots/<image digest>/<manifest digest>, made whole under another name and renamed, so a snapshot that
// exists is complete. snapshotGet hands it out as a shared folder.
#include "ImageContent.h"
#include "LayerUnpack.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

#include "Cofferly/ContentDigest.h"
#include "ContainerResource/Container/Filesystem.h"
#include "app/base/UUID.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;
using TerminalProgress::ProgressUpdateEvent;
namespace fs = std::filesystem;

// The folder that holds an image's snapshots for all its platforms. The digest becomes part of a
// path that may later be removed as a tree, so its form is checked first.
fs::path imageSnapshots(const FakeServices& services, const Json& image) {
    const std::string digest = image["descriptor"]["digest"].get<std::string>();
    if (!Cofferly::isSHA256Digest(digest)) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid image digest " + digest);
    }
    return services.stateDirectory() / "snapshots" / std::string(Cofferly::digestHex(digest));
}

struct PlatformSnapshot {
    Cofferly::OCIDescriptor manifest;
    fs::path folder;
};

// Picks the platform's manifest from the image's index and derives the folder from both digests.
// Two platforms with different manifests thus get separate folders under the same image folder.
PlatformSnapshot platformSnapshot(const FakeServices& services, Cofferly::BlobStore& store, const Json& image,
                                  const Cofferly::OCIPlatform& platform) {
    const Cofferly::OCIDescriptor entry =
        platformEntry(imageIndex(store, image), platform, image["reference"].get<std::string>());
    if (!Cofferly::isSHA256Digest(entry.digest)) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid manifest digest " + entry.digest);
    }
    return {entry, imageSnapshots(services, image) / std::string(Cofferly::digestHex(entry.digest))};
}

void unpack(Cofferly::BlobStore& store, const PlatformSnapshot& snapshot, const ProgressReport& report) {
    const auto manifest = storedRecord<Cofferly::OCIManifest>(store, snapshot.manifest.digest);
    std::int64_t total = 0;
    for (const Cofferly::OCIDescriptor& layer : manifest.layers) {
        total += layer.size;
    }
    // The total goes out before any layer is applied. Layers of 300 and 500 bytes report a total
    // of 800, then 300 with one item, then 500 with one item.
    report({ProgressUpdateEvent::addTotalSize(total)});
    // A sibling of the final folder, so the rename stays within one directory. The random part
    // keeps unpacks running at the same time out of each other's files.
    const fs::path partial = snapshot.folder.string() + "." + pallinor::UUID::random().text() + ".partial";
    fs::create_directories(partial);
    try {
        // Layers are applied in manifest order, because a later layer may replace or delete files
        // of an earlier one.
        for (const Cofferly::OCIDescriptor& layer : manifest.layers) {
            const std::unique_ptr<Cofferly::BlobContent> blob = store.get(layer.digest);
            if (!blob) {
                throw ContainerRuntimeError(Code::notFound, "content with digest " + layer.digest + " not found");
            }
            applyLayer(blob->path(), partial);
            report({ProgressUpdateEvent::addSize(layer.size), ProgressUpdateEvent::addItems(1)});
        }
        std::error_code raced;
        // The error_code form reports a failure instead of throwing, so losing the race does not
        // fail the request.
        fs::rename(partial, snapshot.folder, raced);
        if (raced) {
            // Another unpack of the same snapshot finished first; its folder is as good.
            removeTree(partial);
        }
    } catch (...) {
        // A missing blob or a failed layer ends up here. The final name has not been created by
        // this call, so a later imageUnpack starts afresh instead of finding half a snapshot.
        removeTree(partial);
        throw;
    }
}

} // namespace

Routes snapshotRoutes(FakeServices& services) {
    Routes routes;
    routes["imageUnpack"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json image = requestedImage(request);
        Cofferly::LocalBlobStore store = contentStore(services);
        const PlatformSnapshot snapshot = platformSnapshot(
            services, store, image, requestedPlatform(request).value_or(Cofferly::OCIPlatform::current()));
        // An existing folder is complete, so a repeated request does no work and reports no
        // progress.
        if (!fs::is_directory(snapshot.folder)) {
            unpack(store, snapshot, requestProgress(request));
        }
        return request.reply();
    });
    routes["snapshotGet"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json image = requestedImage(request);
        // Called only for its exceptions: a request without a readable platform is refused here,
        // before the optional on the next line is dereferenced untested.
        requiredJson(request, "ociPlatform");
        const Cofferly::OCIPlatform platform = *requestedPlatform(request);
        Cofferly::LocalBlobStore store = contentStore(services);
        const PlatformSnapshot snapshot = platformSnapshot(services, store, image, platform);
        // Getting a snapshot does not unpack it; the client must have sent imageUnpack for this
        // platform first.
        if (!fs::is_directory(snapshot.folder)) {
            throw ContainerRuntimeError(Code::notFound, "snapshot of " + image["reference"].get<std::string>() +
                                                            " for " + platform.text() + " not found");
        }
        XPCMessage reply = request.reply();
        setJson(reply, "filesystem",
                ContainerResource::Filesystem::virtiofs(snapshot.folder.string(), "/", {}).toJSON());
        return reply;
    });
    routes["snapshotDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json image = requestedImage(request);
        // With a platform, only that manifest's folder goes, which takes a look into the content
        // store to find the manifest. Without one, the whole image folder goes, and the image's
        // own digest is enough to name it.
        if (const auto platform = requestedPlatform(request)) {
            Cofferly::LocalBlobStore store = contentStore(services);
            removeTree(platformSnapshot(services, store, image, *platform).folder);
        } else {
            removeTree(imageSnapshots(services, image));
        }
        return request.reply();
    });
    return routes;
}

} // namespace fakeservices
