// The fake images service: its images are the model's "images", a list of ImageDescription records, and its
// content an OCI layout at S/content, blobs in blobs/sha256/<hex>; ingest sessions are folders under
// S/content/ingest/<id>/ whose files join the blobs under their SHA-256 when the session completes.
#include "FileDigest.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

#include "app/base/UUID.h"

#include <fstream>
#include <set>

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;
namespace fs = std::filesystem;

const Json::json_pointer imageReference("/reference");

fs::path contentRoot(const FakeServices& services) {
    return services.stateDirectory() / "content";
}

fs::path blobFolder(const FakeServices& services) {
    return contentRoot(services) / "blobs" / "sha256";
}

// The blob's file; none for a text that is not a sha256 digest of 64 lower-case hexadecimal digits, so a digest
// never names a path outside the store.
std::optional<fs::path> blobPath(const FakeServices& services, const std::string& digest) {
    const std::string prefix = "sha256:";
    const std::string hex = digest.starts_with(prefix) ? digest.substr(prefix.size()) : std::string();
    if (hex.size() != 64 ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
        return std::nullopt;
    }
    return blobFolder(services) / hex;
}

std::vector<std::string> storedDigests(const FakeServices& services) {
    std::vector<std::string> digests;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(blobFolder(services), error)) {
        digests.push_back("sha256:" + item.path().filename().string());
    }
    return digests;
}

// The blobs an image reaches from its top-level digest: indexes, manifests, configurations and layers.
void collectReachable(const FakeServices& services, const std::string& digest, std::set<std::string>& reached) {
    if (!reached.insert(digest).second) {
        return;
    }
    const auto path = blobPath(services, digest);
    const std::optional<std::string> text = path ? fakestate::readText(*path) : std::nullopt;
    if (!text) {
        return;
    }
    const Json content = Json::parse(*text, nullptr, false);
    if (!content.is_object()) {
        return;
    }
    std::vector<Json> children = content.value("manifests", Json::array());
    const Json layers = content.value("layers", Json::array());
    children.insert(children.end(), layers.begin(), layers.end());
    if (content.contains("config")) {
        children.push_back(content["config"]);
    }
    for (const Json& child : children) {
        if (child.is_object() && child.contains("digest")) {
            collectReachable(services, child["digest"].get<std::string>(), reached);
        }
    }
}

// Deletes every stored blob `doomed` picks; gives the digests deleted and the bytes freed.
std::pair<Json, std::uint64_t> deleteBlobs(const FakeServices& services,
                                           const std::function<bool(const std::string&)>& doomed) {
    Json deleted = Json::array();
    std::uint64_t freed = 0;
    for (const std::string& digest : storedDigests(services)) {
        if (doomed(digest)) {
            const fs::path path = *blobPath(services, digest);
            freed += fs::file_size(path);
            fs::remove(path);
            deleted.push_back(digest);
        }
    }
    return {deleted, freed};
}

XPCMessage deletionReply(const XPCMessage& request, const std::pair<Json, std::uint64_t>& outcome) {
    XPCMessage reply = request.reply();
    setJson(reply, "digests", outcome.first);
    reply.set("imageSize", outcome.second);
    return reply;
}

fs::path ingestFolder(const FakeServices& services, const std::string& session) {
    if (!pallinor::UUID::parse(session)) {
        throw ContainerRuntimeError(Code::notFound, "ingest session " + session + " not found");
    }
    const fs::path folder = contentRoot(services) / "ingest" / session;
    if (!fs::is_directory(folder)) {
        throw ContainerRuntimeError(Code::notFound, "ingest session " + session + " not found");
    }
    return folder;
}

} // namespace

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
        const Json remaining = services.change([&](Json& model) {
            Json& images = listIn(model, "images");
            if (!removeEntry(images, imageReference, reference)) {
                throw ContainerRuntimeError(Code::notFound, "image " + reference + " not found");
            }
            return images;
        });
        if (request.boolean("garbageCollect")) {
            std::set<std::string> kept;
            for (const Json& image : remaining) {
                collectReachable(services, image["descriptor"].value("digest", ""), kept);
            }
            deleteBlobs(services, [&](const std::string& digest) { return !kept.contains(digest); });
        }
        return request.reply();
    });
    return routes;
}

Routes contentRoutes(FakeServices& services) {
    Routes routes;
    routes["contentGet"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string digest = requiredString(request, "digest");
        const auto path = blobPath(services, digest);
        if (!path || !fs::is_regular_file(*path)) {
            throw ContainerRuntimeError(Code::notFound, "content with digest " + digest + " not found");
        }
        XPCMessage reply = request.reply();
        reply.set("contentPath", path->string());
        return reply;
    });
    routes["contentDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json listed = requiredJson(request, "digests");
        return deletionReply(request, deleteBlobs(services, [&](const std::string& digest) {
                                 return std::find(listed.begin(), listed.end(), digest) != listed.end();
                             }));
    });
    routes["contentClean"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json kept = requiredJson(request, "digests");
        return deletionReply(request, deleteBlobs(services, [&](const std::string& digest) {
                                 return std::find(kept.begin(), kept.end(), digest) == kept.end();
                             }));
    });
    routes["contentSize"] = XPCServer::route([&services](const XPCMessage& request) {
        std::uint64_t total = 0;
        for (const std::string& digest : storedDigests(services)) {
            total += fs::file_size(*blobPath(services, digest));
        }
        XPCMessage reply = request.reply();
        reply.set("imageSize", total);
        return reply;
    });
    routes["contentIngestStart"] = XPCServer::route([&services](const XPCMessage& request) {
        const pallinor::UUID session = pallinor::UUID::random();
        const fs::path folder = contentRoot(services) / "ingest" / session.text();
        fs::create_directories(folder);
        XPCMessage reply = request.reply();
        reply.set("ingestSessionId", session.text());
        reply.set("directory", folder.string() + "/");
        return reply;
    });
    routes["contentIngestComplete"] = XPCServer::route([&services](const XPCMessage& request) {
        const fs::path folder = ingestFolder(services, requiredString(request, "ingestSessionId"));
        fs::create_directories(blobFolder(services));
        if (!fs::exists(contentRoot(services) / "oci-layout")) {
            std::ofstream(contentRoot(services) / "oci-layout") << R"({"imageLayoutVersion":"1.0.0"})";
        }
        Json digests = Json::array();
        for (const auto& item : fs::directory_iterator(folder)) {
            if (item.is_regular_file()) {
                const std::string digest = fileDigest(item.path());
                fs::rename(item.path(), *blobPath(services, digest));
                digests.push_back(digest);
            }
        }
        fs::remove_all(folder);
        XPCMessage reply = request.reply();
        setJson(reply, "digests", digests);
        return reply;
    });
    routes["contentIngestCancel"] = XPCServer::route([&services](const XPCMessage& request) {
        fs::remove_all(ingestFolder(services, requiredString(request, "ingestSessionId")));
        return request.reply();
    });
    return routes;
}

} // namespace fakeservices
