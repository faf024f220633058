/*
 * Turns the images service's routes into their texts and back through one constant table, which
 * both lookups share. The text is what a request carries to say which operation it wants, so it
 * has to agree with the names the service handles.
 */
#include "Services/ContainerImagesService/Client/ImagesServiceXPCRoute.h"

#include "Services/ContainerAPIService/Client/VocabularyTable.h"

namespace ContainerImagesServiceClient {
namespace {

using ContainerAPIClient::VocabularyTable;

// Has one row for each of the 20 enum cases, in the enum's order. Adding a route means adding the
// case, its row and one to the count together.
constexpr VocabularyTable<ImagesServiceXPCRoute, 20> imagesRouteNames = {{
    {ImagesServiceXPCRoute::imageList, "imageList"},
    {ImagesServiceXPCRoute::imagePull, "imagePull"},
    {ImagesServiceXPCRoute::imagePush, "imagePush"},
    {ImagesServiceXPCRoute::imageTag, "imageTag"},
    {ImagesServiceXPCRoute::imageBuild, "imageBuild"},
    {ImagesServiceXPCRoute::imageDelete, "imageDelete"},
    {ImagesServiceXPCRoute::imageSave, "imageSave"},
    {ImagesServiceXPCRoute::imageLoad, "imageLoad"},
    {ImagesServiceXPCRoute::imageCleanupOrphanedBlobs, "imageCleanupOrphanedBlobs"},
    {ImagesServiceXPCRoute::imageDiskUsage, "imageDiskUsage"},
    {ImagesServiceXPCRoute::contentGet, "contentGet"},
    {ImagesServiceXPCRoute::contentDelete, "contentDelete"},
    {ImagesServiceXPCRoute::contentClean, "contentClean"},
    {ImagesServiceXPCRoute::contentSize, "contentSize"},
    {ImagesServiceXPCRoute::contentIngestStart, "contentIngestStart"},
    {ImagesServiceXPCRoute::contentIngestComplete, "contentIngestComplete"},
    {ImagesServiceXPCRoute::contentIngestCancel, "contentIngestCancel"},
    {ImagesServiceXPCRoute::imageUnpack, "imageUnpack"},
    {ImagesServiceXPCRoute::snapshotDelete, "snapshotDelete"},
    {ImagesServiceXPCRoute::snapshotGet, "snapshotGet"},
}};

} // namespace

// Depends on the route having a row in the table above.
std::string_view routeName(ImagesServiceXPCRoute value) {
    return ContainerAPIClient::nameIn(imagesRouteNames, value);
}

// A text that names no route gives an empty result, which the caller must check before use.
std::optional<ImagesServiceXPCRoute> imagesServiceRouteFromName(std::string_view name) {
    return ContainerAPIClient::caseNamed(imagesRouteNames, name);
}

} // namespace ContainerImagesServiceClient
