// ImageArchive: the fake images service's archives, OCI image layouts in one tar: "oci-layout", "index.json"
// listing each image under its reference (org.opencontainers.image.ref.name), and "blobs/sha256/<hex>" for
// every blob the images reach. Saving writes beside the target and renames, so a failed save leaves no partial
// archive. Loading takes only layout members, each blob checked against its name; other members and blobs whose
// content does not match fail the load unless it is forced, when they are reported as rejected instead. A
// listed manifest becomes an index around it, as pulled images are. Throws ContainerRuntimeError.
//   saveArchive(store, images, std::nullopt, "/tmp/images.tar");
//   const LoadedArchive loaded = loadArchive(store, "/tmp/images.tar", false);
#pragma once

#include "FakeServices.h"

#include "Cofferly/LocalBlobStore.h"
#include "Cofferly/OCIPlatform.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fakeservices {

// With a platform, only that platform's manifests and their blobs join the index.
void saveArchive(Cofferly::BlobStore& store, const Json& images, const std::optional<Cofferly::OCIPlatform>& platform,
                 const std::filesystem::path& archivePath);

struct LoadedArchive {
    Json images = Json::array();                // ImageDescription records
    std::vector<std::string> rejectedMembers{}; // member names, in archive order
};

LoadedArchive loadArchive(Cofferly::BlobStore& store, const std::filesystem::path& archivePath, bool force);

} // namespace fakeservices
