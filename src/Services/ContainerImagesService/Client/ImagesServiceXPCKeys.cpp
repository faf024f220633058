/*
 * Turns the images service's message keys into their texts and back. Both directions read one
 * constant table, so a key written into a request and a name looked up from text cannot drift
 * apart. The table is fixed when the program is compiled and is not changed afterwards.
 */
#include "Services/ContainerImagesService/Client/ImagesServiceXPCKeys.h"

#include "Services/ContainerAPIService/Client/VocabularyTable.h"

namespace ContainerImagesServiceClient {
namespace {

using ContainerAPIClient::VocabularyTable;

// Holds one row for each of the 24 cases of the enum. A new case needs a row here and a higher
// count; changing a text changes what is sent to the service, which must use the same one.
constexpr VocabularyTable<ImagesServiceXPCKeys, 24> imagesKeyNames = {{
    {ImagesServiceXPCKeys::fd, "fd"},
    {ImagesServiceXPCKeys::logs, "logs"},
    {ImagesServiceXPCKeys::filePath, "filePath"},
    {ImagesServiceXPCKeys::imageReference, "imageReference"},
    {ImagesServiceXPCKeys::imageNewReference, "imageNewReference"},
    {ImagesServiceXPCKeys::imageDescription, "imageDescription"},
    {ImagesServiceXPCKeys::imageDescriptions, "imageDescriptions"},
    {ImagesServiceXPCKeys::filesystem, "filesystem"},
    {ImagesServiceXPCKeys::ociPlatform, "ociPlatform"},
    {ImagesServiceXPCKeys::insecureFlag, "insecureFlag"},
    {ImagesServiceXPCKeys::garbageCollect, "garbageCollect"},
    {ImagesServiceXPCKeys::maxConcurrentDownloads, "maxConcurrentDownloads"},
    {ImagesServiceXPCKeys::forceLoad, "forceLoad"},
    {ImagesServiceXPCKeys::rejectedMembers, "rejectedMembers"},
    {ImagesServiceXPCKeys::digest, "digest"},
    {ImagesServiceXPCKeys::digests, "digests"},
    {ImagesServiceXPCKeys::directory, "directory"},
    {ImagesServiceXPCKeys::contentPath, "contentPath"},
    {ImagesServiceXPCKeys::imageSize, "imageSize"},
    {ImagesServiceXPCKeys::ingestSessionId, "ingestSessionId"},
    {ImagesServiceXPCKeys::activeImageReferences, "activeImageReferences"},
    {ImagesServiceXPCKeys::totalCount, "totalCount"},
    {ImagesServiceXPCKeys::activeCount, "activeCount"},
    {ImagesServiceXPCKeys::reclaimableSize, "reclaimableSize"},
}};

} // namespace

// Looks the case up in the table, so the case must have a row.
std::string_view keyName(ImagesServiceXPCKeys value) {
    return ContainerAPIClient::nameIn(imagesKeyNames, value);
}

// The result is optional because the text may match no row.
std::optional<ImagesServiceXPCKeys> imagesServiceKeyFromName(std::string_view name) {
    return ContainerAPIClient::caseNamed(imagesKeyNames, name);
}

} // namespace ContainerImagesServiceClient
