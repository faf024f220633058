/*
 * Holds what the image routes share: reading and checking images in requests, storing blobs, and
 * following an image's content from its index to its layers. Image records live in the model and
 * name their content by digest, while the blobs live in a store under the state directory. Helpers
 * that read an image's platforms expect its top-level content to be an index, which is why
 * singleEntryIndex exists to wrap a lone manifest.
 */
#include "ImageContent.h"

#include "RequestValues.h"
#include "ServiceRoutes.h"

#include "Cofferly/OCIImageConfig.h"
#include "Cofferly/OCIMediaTypes.h"

#include "Services/ContainerAPIService/Client/ProgressUpdateService.h"
#include "app/base/JsonReader.h"

#include <fstream>

namespace fakeservices {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
namespace fs = std::filesystem;

namespace {

// The description as a record would read it; invalidArgument "invalid <key>: <reason>" otherwise.
const Json& checkedImage(const Json& image, const std::string& key) {
    // at() throws for a missing key, so absent and malformed fields end in the same error.
    try {
        pallinor::readJson<Cofferly::OCIDescriptor>(image.at("descriptor"));
        image.at("reference").get<std::string>();
    } catch (const std::exception& error) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid " + key + ": " + error.what());
    }
    return image;
}

} // namespace

// Each call opens a store on the same directory, so stores made by different requests share their
// blobs through the files. The layout file is written only when absent.
Cofferly::LocalBlobStore contentStore(const FakeServices& services) {
    const fs::path root = services.stateDirectory() / "content";
    Cofferly::LocalBlobStore store(root);
    if (!fs::exists(root / "oci-layout")) {
        std::ofstream(root / "oci-layout") << R"({"imageLayoutVersion":"1.0.0"})";
    }
    return store;
}

std::string storeBlob(Cofferly::BlobStore& store, std::string_view bytes) {
    const Cofferly::IngestSession session = store.newIngestSession();
    std::ofstream file(session.directory / "blob", std::ios::binary);
    // Flushed within the test, so a write that fails late is seen before the session is completed,
    // and the session is cancelled instead.
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
        store.cancelIngestSession(session.id);
        throw ContainerRuntimeError(Code::internalError, "cannot write a blob into " + session.directory.string());
    }
    file.close();
    // The session holds a single file, so the first digest is that of these bytes.
    return store.completeIngestSession(session.id).at(0);
}

void collectReachable(Cofferly::BlobStore& store, const std::string& digest, std::set<std::string>& reached) {
    // Inserting before the descent means a blob reached twice is walked once. The digest stays in
    // the set even if the store lacks the blob, and saveArchive relies on that to report it.
    if (!reached.insert(digest).second) {
        return;
    }
    const std::unique_ptr<Cofferly::BlobContent> blob = store.get(digest);
    if (!blob) {
        return;
    }
    // Layers are not JSON; only small blobs are worth parsing for children.
    if (blob->size() > 4 * 1024 * 1024) {
        return;
    }
    const std::vector<std::uint8_t> bytes = blob->data();
    // With exceptions turned off, bytes that are not JSON give a discarded value, which fails the
    // object test below.
    const Json content = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!content.is_object()) {
        return;
    }
    // One walk serves both kinds of record: an index leads to its manifests, and a manifest to its
    // layers and config.
    std::vector<Json> children = content.value("manifests", Json::array());
    const Json layers = content.value("layers", Json::array());
    children.insert(children.end(), layers.begin(), layers.end());
    if (content.contains("config")) {
        children.push_back(content["config"]);
    }
    for (const Json& child : children) {
        // An image config has a "config" object of its own that is not a descriptor; without a
        // digest it is passed over here.
        if (child.is_object() && child.contains("digest") && child["digest"].is_string()) {
            collectReachable(store, child["digest"].get<std::string>(), reached);
        }
    }
}

std::set<std::string> reachableFromImages(Cofferly::BlobStore& store, const Json& images) {
    std::set<std::string> reached;
    for (const Json& image : images) {
        collectReachable(store, image["descriptor"].value("digest", ""), reached);
    }
    return reached;
}

void keepImage(FakeServices& services, const Json& description) {
    // Removal and insertion are one change, so no reader finds the reference missing in between. A
    // replaced image moves to the end of the list.
    services.change([&](Json& model) {
        Json& images = listIn(model, "images");
        removeEntry(images, Json::json_pointer("/reference"), description["reference"].get<std::string>());
        images.push_back(description);
    });
}

// A manifest does not state its own platform, so it is read from the config blob the manifest
// points to.
Cofferly::OCIPlatform configPlatform(std::string_view configBytes) {
    const auto config = pallinor::decodeJson<Cofferly::OCIImageConfig>(configBytes);
    return Cofferly::OCIPlatform{config.os, config.architecture, config.variant};
}

std::string singleEntryIndex(Cofferly::OCIDescriptor manifest, Cofferly::OCIPlatform platform) {
    manifest.platform = std::move(platform);
    Cofferly::OCIIndex index;
    index.mediaType = Cofferly::OCIMediaTypes::index;
    index.manifests = {std::move(manifest)};
    return pallinor::dumpJson(index.toJSON());
}

ProgressReport requestProgress(const ContainerXPC::XPCMessage& request) {
    std::shared_ptr<ContainerAPIClient::ProgressUpdateService> progress =
        ContainerAPIClient::ProgressUpdateService::fromMessage(request);
    // The returned function shares ownership of the service, so the service lives as long as a
    // copy of the function does. Without a service, reports are dropped.
    return [progress](const std::vector<TerminalProgress::ProgressUpdateEvent>& batch) {
        if (progress) {
            progress->handler(batch);
        }
    };
}

Json requestedImage(const ContainerXPC::XPCMessage& request) {
    // checkedImage returns a reference to the temporary it is given; returning Json by value
    // copies it before the temporary ends.
    return checkedImage(requiredJson(request, "imageDescription"), "imageDescription");
}

Json requestedImages(const ContainerXPC::XPCMessage& request) {
    const Json images = requiredJson(request, "imageDescriptions");
    if (!images.is_array()) {
        throw ContainerRuntimeError(Code::invalidArgument, "invalid imageDescriptions: not a list");
    }
    // One bad description fails the whole request, before a route has acted on the good ones.
    for (const Json& image : images) {
        checkedImage(image, "imageDescriptions");
    }
    return images;
}

std::optional<Cofferly::OCIPlatform> requestedPlatform(const ContainerXPC::XPCMessage& request) {
    // An absent key means that no platform was asked for, which is not an error; a value that does
    // not decode is.
    if (!request.dataNoCopy("ociPlatform")) {
        return std::nullopt;
    }
    try {
        return pallinor::readJson<Cofferly::OCIPlatform>(requiredJson(request, "ociPlatform"));
    } catch (const pallinor::DecodingError& error) {
        throw ContainerRuntimeError(Code::invalidArgument, std::string("invalid ociPlatform: ") + error.what());
    }
}

Cofferly::OCIIndex imageIndex(Cofferly::BlobStore& store, const Json& image) {
    return storedRecord<Cofferly::OCIIndex>(store, image["descriptor"]["digest"].get<std::string>());
}

// The first match wins, and entries without a platform are skipped. The reference serves only the
// error text.
Cofferly::OCIDescriptor platformEntry(const Cofferly::OCIIndex& index, const Cofferly::OCIPlatform& platform,
                                      const std::string& reference) {
    for (const Cofferly::OCIDescriptor& entry : index.manifests) {
        if (entry.platform && *entry.platform == platform) {
            return entry;
        }
    }
    throw ContainerRuntimeError(Code::unsupported, "image " + reference + " has no platform " + platform.text());
}

} // namespace fakeservices
