// ImagePull: the fake images service's pull: resolves the reference at its registry (OCIRegistryClient, plain
// HTTP when insecure, no login), fetches the index or manifest with every platform's manifest, configuration and
// layers into the store (only the asked platform's when one is given; blobs already stored are not fetched
// again; up to maxConcurrentDownloads at once), and reports the bytes and blobs as they arrive. A registry that serves
// a single manifest gets it wrapped into an index whose one entry carries the configuration's platform, since clients
// read an image's top-level content as an index. Throws ContainerRuntimeError (the registry client's, or unsupported
// for a platform the image lacks).
//   const Json description = pullImage(store, "127.0.0.1:5000/pallinor/busybox:1", std::nullopt, true, 3, report);
#pragma once

#include "ImageContent.h"

#include <optional>
#include <string>

namespace fakeservices {

// The image's ImageDescription: the reference and the top-level index's descriptor, annotated with the image
// name clients look images up by.
Json pullImage(Cofferly::BlobStore& store, const std::string& reference,
               const std::optional<Cofferly::OCIPlatform>& platform, bool insecure, std::int64_t maxConcurrentDownloads,
               const ProgressReport& report);

} // namespace fakeservices
