// ImagesServiceXPCRoute: the route names of the images service, one of which every request carries under
// XPCMessage::routeKey. A route's text is its case name; a text converts back only when it equals a name exactly.
//   XPCMessage request = makeRequest(ImagesServiceXPCRoute::contentGet);   // XPCMessageVocabulary.h
#pragma once

#include <optional>
#include <string_view>

namespace ContainerImagesServiceClient {

enum class ImagesServiceXPCRoute {
    imageList,
    imagePull,
    imagePush,
    imageTag,
    imageBuild,
    imageDelete,
    imageSave,
    imageLoad,
    imageCleanupOrphanedBlobs,
    imageDiskUsage,
    contentGet,
    contentDelete,
    contentClean,
    contentSize,
    contentIngestStart,
    contentIngestComplete,
    contentIngestCancel,
    imageUnpack,
    snapshotDelete,
    snapshotGet,
};

std::string_view routeName(ImagesServiceXPCRoute value);
std::optional<ImagesServiceXPCRoute> imagesServiceRouteFromName(std::string_view name);

} // namespace ContainerImagesServiceClient
