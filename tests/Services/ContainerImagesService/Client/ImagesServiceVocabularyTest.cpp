// The images service's vocabulary: every route and key text against the names as the service spells them, and
// exact conversion back.
#include "VocabularyCheck.h"

#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerImagesService/Client/ImagesServiceXPCKeys.h"
#include "Services/ContainerImagesService/Client/ImagesServiceXPCRoute.h"

#include <gtest/gtest.h>

namespace ContainerImagesServiceClient {
namespace {

using ContainerAPIClient::XPCMessage;

// The service's names, in its declaration order.
constexpr const char* routeNames =
    "imageList imagePull imagePush imageTag imageBuild imageDelete imageSave imageLoad imageCleanupOrphanedBlobs "
    "imageDiskUsage contentGet contentDelete contentClean contentSize contentIngestStart contentIngestComplete "
    "contentIngestCancel imageUnpack snapshotDelete snapshotGet";

// The adjacent literals join into one string that is split into words, so each line but the last
// must end in a space or two names would merge into one. The order counts too, since the test
// compares it with the declaration order.
constexpr const char* keyNames =
    "fd logs filePath imageReference imageNewReference imageDescription imageDescriptions filesystem ociPlatform "
    "insecureFlag garbageCollect maxConcurrentDownloads forceLoad rejectedMembers digest digests directory "
    "contentPath imageSize ingestSessionId activeImageReferences totalCount activeCount reclaimableSize";

using ContainerAPIClient::test::expectVocabulary;
using ContainerAPIClient::test::words;

TEST(ImagesServiceVocabulary, RoutesAreTheServiceNamesInOrder) {
    // The count guards the list itself: a route added to or dropped from the text must be changed
    // here as well.
    EXPECT_EQ(words(routeNames).size(), 20u);
    // Both conversions are handed over, from route to name and from name to route, so a change to
    // either one alone is noticed.
    expectVocabulary<ImagesServiceXPCRoute>(routeNames, routeName, imagesServiceRouteFromName);
}

TEST(ImagesServiceVocabulary, KeysAreTheServiceNamesInOrder) {
    EXPECT_EQ(words(keyNames).size(), 24u);
    expectVocabulary<ImagesServiceXPCKeys>(keyNames, keyName, imagesServiceKeyFromName);
}

TEST(ImagesServiceVocabulary, ARequestCarriesItsRouteAndTypedValues) {
    XPCMessage request = ContainerAPIClient::makeRequest(ImagesServiceXPCRoute::contentIngestStart);
    EXPECT_EQ(request.string(XPCMessage::routeKey), "contentIngestStart");
    // The value is explicitly a std::uint64_t, and the next line looks it up under the raw text
    // imageSize, which checks the key's spelling and the stored type without going through the
    // typed getter.
    ContainerAPIClient::set(request, ImagesServiceXPCKeys::imageSize, std::uint64_t{42});
    EXPECT_EQ(request.underlying().get("imageSize").type(), ContainerXPC::ObjectType::uint64);
    EXPECT_EQ(ContainerAPIClient::uint64(request, ImagesServiceXPCKeys::imageSize), 42u);
}

} // namespace
} // namespace ContainerImagesServiceClient
