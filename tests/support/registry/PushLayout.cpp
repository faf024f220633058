/*
 * Replays a layout folder as registry requests, depth first. index.json is the root: pushTree
 * uploads what each entry refers to before the entry's own manifest, and a tag follows as a second
 * PUT of the same bytes. The requests go through send, which turns an unexpected status into an
 * exception, so a refusal ends the push and leaves earlier uploads on the registry.
 */
#include "support/registry/PushLayout.h"

#include "Cofferly/ContentDigest.h"
#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/RegistryTransport.h"

#include "support/TemporaryDirectory.h"

#include <stdexcept>

namespace pallinor::test {

using Cofferly::OCIDescriptor;
using Cofferly::RegistryRequest;
using Cofferly::RegistryResponse;
namespace OCIMediaTypes = Cofferly::OCIMediaTypes;

namespace {

class Pusher {
public:
    Pusher(std::filesystem::path layout, const std::string& host, std::string name)
        : layout_(std::move(layout))
        , base_("http://" + host)
        , name_(std::move(name)) {}

    // Recurses through nested indexes. The bytes are sent as they are stored, not encoded again
    // from the parsed form, because the manifest is put under the digest of exactly these bytes.
    void pushTree(const OCIDescriptor& descriptor) {
        const std::string bytes = blob(descriptor.digest);
        if (descriptor.mediaType == OCIMediaTypes::index) {
            for (const OCIDescriptor& child : decodeJson<Cofferly::OCIIndex>(bytes).manifests) {
                pushTree(child);
            }
        } else if (descriptor.mediaType == OCIMediaTypes::manifest) {
            const auto manifest = decodeJson<Cofferly::OCIManifest>(bytes);
            pushBlob(manifest.config.digest);
            for (const OCIDescriptor& layer : manifest.layers) {
                pushBlob(layer.digest);
            }
        } else {
            // Any other media type is plain content: it goes up as a blob and returns early, so no
            // manifest PUT follows.
            pushBlob(descriptor.digest);
            return;
        }
        putManifest(descriptor.digest, descriptor.mediaType, bytes);
    }

    void putManifest(const std::string& reference, const std::string& mediaType, const std::string& bytes) {
        send({"PUT",
              base_ + "/v2/" + name_ + "/manifests/" + reference,
              {"Content-Type: " + mediaType},
              std::nullopt,
              {},
              bytes},
             201);
    }

    std::string blob(const std::string& digest) const {
        // Blobs lie under the hex part of their digest; the folder is sha256 whatever algorithm
        // the digest names.
        return readFile(layout_ / "blobs" / "sha256" / std::string(Cofferly::digestHex(digest)));
    }

private:
    void pushBlob(const std::string& digest) {
        const RegistryResponse started =
            send({"POST", base_ + "/v2/" + name_ + "/blobs/uploads/", {}, std::nullopt, {}, {}}, 202);
        std::string location = started.header("location").value_or("");
        // A registry may answer with a path alone, which needs the scheme and host in front; an
        // absolute location is used as it is.
        if (location.starts_with("/")) {
            location = base_ + location;
        }
        // The location may carry a query already: one ending in "?state=a" gets "&digest=...", one
        // without a query gets "?digest=...".
        location += (location.find('?') == std::string::npos ? "?" : "&");
        location += "digest=" + Cofferly::RegistryTransport::escape(digest);
        send({"PUT", location, {"Content-Type: application/octet-stream"}, std::nullopt, {}, blob(digest)}, 201);
    }

    RegistryResponse send(const RegistryRequest& request, long expected) {
        RegistryResponse response = Cofferly::RegistryTransport::perform(request);
        if (response.status != expected) {
            throw std::runtime_error(request.method + " " + request.url + " answered " +
                                     std::to_string(response.status) + ": " + response.errorBody);
        }
        return response;
    }

    std::filesystem::path layout_;
    std::string base_;
    std::string name_;
};

} // namespace

void pushLayout(const std::filesystem::path& layout, const std::string& host, const std::string& name) {
    Pusher pusher(layout, host, name);
    const auto index = decodeJson<Cofferly::OCIIndex>(readFile(layout / "index.json"));
    for (const OCIDescriptor& entry : index.manifests) {
        pusher.pushTree(entry);
        const auto annotations = entry.annotations.value_or(std::map<std::string, std::string>{});
        // An entry without this annotation stays reachable by digest alone.
        if (const auto tag = annotations.find("org.opencontainers.image.ref.name"); tag != annotations.end()) {
            pusher.putManifest(tag->second, entry.mediaType, pusher.blob(entry.digest));
        }
    }
}

} // namespace pallinor::test
