// MachineArtifactRegistry: puts an image and its machine artifact into the fake registry the way a registry
// holds them: an image manifest, an index that lists it for one platform (tagged "1" and "latest"), and an
// artifact whose subject is the manifest, with the layers a test gives.
//   MachineArtifactRegistry image(registry, "linux/amd64");
//   image.attach({{MachineResources::configMediaType, "{}"}});
#pragma once

#include "support/registry/FakeRegistry.h"

#include "Services/MachineAPIService/Client/MachineResources.h"

#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/OCIPlatform.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MachineAPIClient::test {

inline constexpr const char* artifactRepository = "machines/dev";
// The configuration layer's media type and the platform the cases ask for.
inline const std::string configType(MachineResources::configMediaType);
inline const Cofferly::OCIPlatform amd64 = Cofferly::OCIPlatform::parse("linux/amd64");

class MachineArtifactRegistry {
public:
    using Layer = std::pair<std::string, std::string>; // media type, content

    MachineArtifactRegistry(pallinor::test::FakeRegistry& registry, const std::string& platform);

    // "<host>/machines/dev:1"
    std::string reference() const;
    const Cofferly::OCIDescriptor& manifest() const { return manifest_; }
    const Cofferly::OCIDescriptor& index() const { return index_; }

    // The platform's manifest, served under a tag of its own as well.
    void tagManifest(const std::string& tag);
    // The artifact's manifest and layers in this order; gives the layers' descriptors.
    std::vector<Cofferly::OCIDescriptor> attach(const std::vector<Layer>& layers);

    static std::string manifestText(const Cofferly::OCIDescriptor& config,
                                    const std::vector<Cofferly::OCIDescriptor>& layers,
                                    const std::optional<Cofferly::OCIDescriptor>& subject = std::nullopt);

private:
    pallinor::test::FakeRegistry& registry_;
    std::string manifestText_;
    Cofferly::OCIDescriptor manifest_;
    Cofferly::OCIDescriptor index_;
};

} // namespace MachineAPIClient::test
