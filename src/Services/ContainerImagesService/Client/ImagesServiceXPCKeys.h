// ImagesServiceXPCKeys: the key names under which the images service's requests and replies carry their
// values; requests that report progress also carry the API server's XPCKeys::progressUpdateEndpoint. A key's text
// is its case name; a text converts back only when it equals a name exactly.
//   set(request, ImagesServiceXPCKeys::digest, digest);   // XPCMessageVocabulary.h
#pragma once

#include <optional>
#include <string_view>

namespace ContainerImagesServiceClient {

enum class ImagesServiceXPCKeys {
    fd,
    logs,
    filePath,
    imageReference,
    imageNewReference,
    imageDescription,
    imageDescriptions,
    filesystem,
    ociPlatform,
    insecureFlag,
    garbageCollect,
    maxConcurrentDownloads,
    forceLoad,
    rejectedMembers,
    digest,
    digests,
    directory,
    contentPath,
    imageSize,
    ingestSessionId,
    activeImageReferences,
    totalCount,
    activeCount,
    reclaimableSize,
};

std::string_view keyName(ImagesServiceXPCKeys value);
std::optional<ImagesServiceXPCKeys> imagesServiceKeyFromName(std::string_view name);

} // namespace ContainerImagesServiceClient
