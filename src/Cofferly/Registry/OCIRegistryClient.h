// OCIRegistryClient: a client of one registry's OCI distribution interface, for pulling: resolve a tag or digest
// to the descriptor the registry serves, fetch manifests and indexes, read blobs, and list the referrers of a
// manifest. Every item read is checked against its descriptor's size and SHA-256, and no read takes more than the
// cap its caller gives, so a registry cannot fill memory. Logins are Bearer tokens (asked of the challenge's realm
// with the stored login, if any) or Basic; "insecure" means plain HTTP. Names, tags and digests are checked
// before they become part of a URL. Calls block and throw ContainerRuntimeError (notFound for what the registry
// does not have); no error text shows a password or token. Calls may run at once from several threads.
//   OCIRegistryClient client("127.0.0.1:5000/pallinor/busybox:1", true, std::nullopt);
//   const OCIDescriptor top = client.resolve("pallinor/busybox", "1");
//   const OCIIndex index = client.fetch<OCIIndex>("pallinor/busybox", top);
#pragma once

#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/Registry/RegistryAuthentication.h"
#include "Cofferly/Registry/RegistryTransport.h"

#include "app/base/JsonReader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cofferly {

class OCIRegistryClient {
public:
    // Manifests and indexes larger than this are refused; registries themselves refuse larger ones.
    static constexpr std::uint64_t manifestSizeLimit = 4 * 1024 * 1024;

    // The registry is the host (with its port) that the reference resolves to; a reference without one fails
    // with invalidArgument.
    OCIRegistryClient(std::string_view reference, bool insecure, std::optional<RegistryAuthentication> login);

    const std::string& host() const { return host_; }

    // HEAD of the manifest, then GET when the registry sent no digest. The descriptor's media type is one of the
    // OCI index and manifest and the Docker list and v2 manifest; anything else fails with unsupported.
    OCIDescriptor resolve(const std::string& name, const std::string& tagOrDigest);

    // The content of a manifest or index descriptor, decoded.
    template<class T>
    T fetch(const std::string& name, const OCIDescriptor& descriptor) {
        const std::vector<std::uint8_t> bytes = fetchData(name, descriptor, manifestSizeLimit);
        return pallinor::decodeJson<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // The content's bytes, read from the manifests endpoint for manifest and index types and from the blobs
    // endpoint for others. Fails with invalidArgument when the descriptor is larger than maxBytes, and stops
    // reading as soon as more arrives than the descriptor's size.
    std::vector<std::uint8_t> fetchData(const std::string& name, const OCIDescriptor& descriptor,
                                        std::uint64_t maxBytes);

    // The manifests that name `digest` as their subject, with the artifact type (none: every type). Registries
    // without the referrers interface are read through the "sha256-<hex>" tag; without either, an empty index.
    OCIIndex referrers(const std::string& name, const std::string& digest, const std::string& artifactType);

private:
    // One exchange with the login the registry asks for: on a 401 the challenge is answered once and the
    // authorization kept for the next requests of the same repository.
    RegistryResponse exchange(const std::string& method, const std::string& name, const std::string& path,
                              const std::string& accept, const std::function<bool(std::string_view)>& sink);
    std::optional<std::string> authorizationFor(const std::string& name);
    std::string answerChallenge(const std::string& name, const std::string& header);
    std::string bearerToken(const std::string& name, const std::map<std::string, std::string>& parameters);

    std::string host_;
    std::string baseURL_;
    bool insecure_;
    std::optional<RegistryAuthentication> login_;
    std::mutex mutex_;
    std::map<std::string, std::string> authorizations_; // by repository name
};

} // namespace Cofferly
