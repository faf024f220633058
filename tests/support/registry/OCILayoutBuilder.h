// OCILayoutBuilder: writes an OCI image layout for tests: blobs under blobs/sha256/, tar and tar+gzip layers made
// with libarchive, image configurations, manifests (artifacts with a subject too), indexes with platform and
// attestation entries, and index.json entries named by tag. Every add writes its blob at once and gives its
// descriptor; tag() rewrites index.json. Throws std::runtime_error when libarchive or the file system fails.
//   OCILayoutBuilder layout(folder);
//   const auto layer = layout.addLayer({{"etc/hello", "hi"}}, true);
//   layout.tag(layout.addManifest(layout.addConfig(OCIPlatform::parse("linux/amd64")), {layer}), "1");
#pragma once

#include "Cofferly/OCIDescriptor.h"
#include "Cofferly/OCIPlatform.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pallinor::test {

struct TarEntry {
    std::string path;
    std::string content;
};

struct ManifestExtras {
    std::optional<std::string> artifactType{};
    std::optional<Cofferly::OCIDescriptor> subject{};
    std::map<std::string, std::string> annotations{};
};

class OCILayoutBuilder {
public:
    explicit OCILayoutBuilder(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    Cofferly::OCIDescriptor addBlob(const std::string& bytes, const std::string& mediaType);
    Cofferly::OCIDescriptor addLayer(const std::vector<TarEntry>& entries, bool gzip);
    Cofferly::OCIDescriptor addConfig(const Cofferly::OCIPlatform& platform,
                                      const std::optional<std::string>& created = std::nullopt);
    Cofferly::OCIDescriptor addManifest(const Cofferly::OCIDescriptor& config,
                                        const std::vector<Cofferly::OCIDescriptor>& layers,
                                        const ManifestExtras& extras = {});
    Cofferly::OCIDescriptor addIndex(const std::vector<Cofferly::OCIDescriptor>& manifests,
                                     const std::map<std::string, std::string>& annotations = {});

    // The descriptor as an index lists it for a platform.
    static Cofferly::OCIDescriptor forPlatform(Cofferly::OCIDescriptor descriptor,
                                               const Cofferly::OCIPlatform& platform);
    // An attestation manifest's descriptor as BuildKit lists it beside the image it describes.
    static Cofferly::OCIDescriptor asAttestation(Cofferly::OCIDescriptor descriptor,
                                                 const Cofferly::OCIDescriptor& image);

    // Lists the descriptor in index.json under the tag (org.opencontainers.image.ref.name).
    void tag(Cofferly::OCIDescriptor descriptor, const std::string& tag);

private:
    std::filesystem::path root_;
    std::vector<Cofferly::OCIDescriptor> tagged_;
};

} // namespace pallinor::test
