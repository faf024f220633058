// The machine artifact of an image: found through the registry's referrers of the platform's manifest, read
// straight from the registry, not through the images service.
#include "Services/MachineAPIService/Client/MachineClient.h"

#include "Cofferly/ImageReference.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"
#include "Cofferly/Registry/RegistryKeychain.h"
#include "app/base/JsonReader.h"
#include "app/base/Utf8.h"

#include <algorithm>

namespace MachineAPIClient {

using Cofferly::OCIDescriptor;
using Cofferly::OCIRegistryClient;

namespace {

// Any lookup failure becomes "no login", so public images stay reachable when the keyring is not.
std::optional<Cofferly::RegistryAuthentication> storedLogin(const std::string& host) {
    try {
        return Cofferly::RegistryKeychain(Cofferly::Constants::keychainID).lookup(host);
    } catch (const std::exception&) {
        return std::nullopt; // no login stored, or the keyring refused: ask without one
    }
}

// The view does not own the bytes. Callers below pass a temporary vector, which lives until the
// end of the full expression, so the text must be decoded there and not kept.
std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The manifest of the platform; Docker's types are not searched.
std::optional<OCIDescriptor> platformManifest(OCIRegistryClient& registry, const std::string& name,
                                              const OCIDescriptor& top, const Cofferly::OCIPlatform& platform) {
    // A reference that leads directly to a manifest is accepted without comparing platforms, since
    // its descriptor is used as it is.
    if (top.mediaType == Cofferly::OCIMediaTypes::manifest) {
        return top;
    }
    if (top.mediaType != Cofferly::OCIMediaTypes::index) {
        return std::nullopt;
    }
    const auto index = registry.fetch<Cofferly::OCIIndex>(name, top);
    // The first match wins, and an entry without a platform never equals the one asked for.
    const auto found = std::find_if(index.manifests.begin(), index.manifests.end(),
                                    [&](const OCIDescriptor& entry) { return entry.platform == platform; });
    if (found == index.manifests.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace

// Goes from the reference to the platform's manifest, then to its referrers, then to the layers of
// the first one. An empty result means no host, no matching manifest, no referrer or no
// configuration layer; registry and decoding errors are thrown instead.
std::optional<MachineResources> MachineClient::fetchMachineArtifact(const std::string& reference,
                                                                    const Cofferly::OCIPlatform& platform,
                                                                    Cofferly::RequestScheme scheme) {
    const auto parsed = Cofferly::ImageReference::parse(reference);
    const std::optional<std::string> host = parsed.resolvedDomain();
    if (!host) {
        return std::nullopt;
    }
    const bool insecure = Cofferly::schemeFor(scheme, *host, std::nullopt) == Cofferly::RequestScheme::http;
    OCIRegistryClient registry(reference, insecure, storedLogin(*host));
    const std::string& name = parsed.path();
    // A digest takes precedence over a tag, and "latest" is used when the reference has neither:
    // "name:1.0" resolves "1.0", "name" resolves "latest".
    const OCIDescriptor top = registry.resolve(name, parsed.digest().value_or(parsed.tag().value_or("latest")));
    const std::optional<OCIDescriptor> manifest = platformManifest(registry, name, top, platform);
    if (!manifest) {
        return std::nullopt;
    }
    // Asks about the digest of the platform's manifest, not of the index, so the artifact found
    // belongs to this platform.
    const auto referrers = registry.referrers(name, manifest->digest, std::string(MachineResources::configMediaType));
    if (referrers.manifests.empty()) {
        return std::nullopt;
    }
    // Further referrers are ignored, so the order of the registry's answer decides which artifact
    // is used.
    const auto artifact = registry.fetch<Cofferly::OCIManifest>(name, referrers.manifests.front());
    std::optional<MachineResources> resources;
    std::optional<std::string> setupScript;
    // Layers may come in either order. If a media type occurs twice, the later layer replaces the
    // earlier one.
    for (const OCIDescriptor& layer : artifact.layers) {
        if (layer.mediaType == MachineResources::configMediaType) {
            resources =
                pallinor::decodeJson<MachineResources>(textOf(registry.fetchData(name, layer, artifactLayerSizeLimit)));
        } else if (layer.mediaType == MachineResources::setupScriptMediaType) {
            setupScript = pallinor::decodeUtf8Lossy(textOf(registry.fetchData(name, layer, artifactLayerSizeLimit)));
        }
    }
    // Joined after the loop because a configuration decoded later would overwrite a script set
    // earlier. Without a script layer the decoded value stays, and a script without a
    // configuration is dropped.
    if (resources && setupScript) {
        resources->setupScript = std::move(setupScript);
    }
    return resources;
}

} // namespace MachineAPIClient
