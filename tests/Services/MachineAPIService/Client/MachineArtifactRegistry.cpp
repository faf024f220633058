/*
 * Builds a chain of registry entries that a lookup can walk: config blob, image manifest, index,
 * and then artifacts that point back at the manifest. The constructor has to make its puts in that
 * order, since each document holds the descriptor of the one before. It keeps the manifest's text
 * and descriptor, which tagManifest puts again under another name and attach uses as the subject.
 * The registry is held by reference and has to outlive the object.
 */
#include "MachineArtifactRegistry.h"

#include "Services/MachineAPIService/Client/MachineResources.h"

#include "Cofferly/OCIMediaTypes.h"
#include "app/base/Json.h"

namespace MachineAPIClient::test {

using Cofferly::OCIDescriptor;
namespace MediaTypes = Cofferly::OCIMediaTypes;
using pallinor::Json;

MachineArtifactRegistry::MachineArtifactRegistry(pallinor::test::FakeRegistry& registry, const std::string& platform)
    : registry_(registry) {
    const Cofferly::OCIPlatform parsed = Cofferly::OCIPlatform::parse(platform);
    const OCIDescriptor config = registry.putBlob(
        artifactRepository, pallinor::dumpJson(Json{{"architecture", parsed.architecture}, {"os", parsed.os}}),
        MediaTypes::imageConfig);
    manifestText_ = manifestText(config, {});
    manifest_ = registry.putManifest(artifactRepository, std::nullopt, MediaTypes::manifest, manifestText_);
    // A copy takes the platform, so manifest_ stays bare and goes into an artifact's subject
    // without it.
    OCIDescriptor entry = manifest_;
    entry.platform = parsed;
    const std::string index =
        pallinor::dumpJson(Cofferly::OCIIndex{.mediaType = MediaTypes::index, .manifests = {entry}}.toJSON());
    index_ = registry.putManifest(artifactRepository, "1", MediaTypes::index, index);
    registry.putManifest(artifactRepository, "latest", MediaTypes::index, index);
}

std::string MachineArtifactRegistry::reference() const {
    return registry_.host() + "/" + artifactRepository + ":1";
}

// The same bytes give the same digest, so artifacts attached to the manifest are found under this
// tag as well.
void MachineArtifactRegistry::tagManifest(const std::string& tag) {
    registry_.putManifest(artifactRepository, tag, MediaTypes::manifest, manifestText_);
}

std::vector<OCIDescriptor> MachineArtifactRegistry::attach(const std::vector<Layer>& layers) {
    std::vector<OCIDescriptor> descriptors;
    for (const auto& [mediaType, content] : layers) {
        descriptors.push_back(registry_.putBlob(artifactRepository, content, mediaType));
    }
    // The config is an empty JSON object; its descriptor is not among those returned, so element 0
    // of the result is the first layer given.
    const OCIDescriptor config =
        registry_.putBlob(artifactRepository, "{}", std::string(MachineResources::configMediaType));
    // The subject is the platform's manifest and not the index, so a lookup must pick the platform
    // before it asks for referrers.
    registry_.putManifest(artifactRepository, std::nullopt, MediaTypes::manifest,
                          manifestText(config, descriptors, manifest_));
    return descriptors;
}

std::string MachineArtifactRegistry::manifestText(const OCIDescriptor& config, const std::vector<OCIDescriptor>& layers,
                                                  const std::optional<OCIDescriptor>& subject) {
    return pallinor::dumpJson(
        Cofferly::OCIManifest{.mediaType = MediaTypes::manifest, .config = config, .layers = layers, .subject = subject}
            .toJSON());
}

} // namespace MachineAPIClient::test
