// The API server's vocabulary: every route and key text against the names as the service spells them, exact
// conversion back, and the typed accessors' value kinds.
#include "VocabularyCheck.h"

#include "Services/ContainerAPIService/Client/XPCKeys.h"
#include "Services/ContainerAPIService/Client/XPCMessageVocabulary.h"
#include "Services/ContainerAPIService/Client/XPCRoute.h"

#include <gtest/gtest.h>

namespace ContainerAPIClient {
namespace {

// The service's names, in its declaration order.
constexpr const char* routeNames =
    "containerList containerCreate containerBootstrap containerCreateProcess containerStartProcess containerWait "
    "containerDelete containerStop containerDial containerResize containerKill containerState containerLogs "
    "containerEvent containerStats containerDiskUsage containerCopyIn containerCopyOut containerExport pluginLoad "
    "pluginGet pluginRestart pluginUnload pluginList networkCreate networkDelete networkList volumeCreate "
    "volumeDelete volumeList volumeInspect volumeDiskUsage systemDiskUsage ping installKernel getDefaultKernel";

// The position of a word is the numeric value of its XPCKeys case, so a new key has to be inserted
// at the same place here as in the enumeration; one word out of place shifts every comparison
// after it. Adjacent literals are joined without a separator, so each piece except the last needs
// its trailing space, or two names fuse into one.
constexpr const char* keyNames =
    "route containers id processIdentifier containerConfig containerOptions runtimeData port exitCode exitedAt "
    "containerEvent error fd logs stopOptions forceDelete pluginName plugins plugin archive dynamicEnv ping appRoot "
    "installRoot logRoot apiServerVersion apiServerCommit apiServerBuild apiServerAppName signal snapshot stdin "
    "stdout stderr status width height processConfig progressUpdateEndpoint progressUpdateSetDescription "
    "progressUpdateSetSubDescription progressUpdateSetItemsName progressUpdateAddTasks progressUpdateSetTasks "
    "progressUpdateAddTotalTasks progressUpdateSetTotalTasks progressUpdateAddItems progressUpdateSetItems "
    "progressUpdateAddTotalItems progressUpdateSetTotalItems progressUpdateAddSize progressUpdateSetSize "
    "progressUpdateAddTotalSize progressUpdateSetTotalSize networkId networkConfig networkResource networkResources "
    "kernel kernelTarURL kernelFilePath systemPlatform kernelForce kernelDigest initImage volume volumes volumeName "
    "volumeSize volumeDriver volumeDriverOpts volumeLabels volumeReadonly volumeContainerId statistics "
    "containerSize listFilters diskUsageStats sourcePath destinationPath fileMode createParents";

using ContainerAPIClient::test::expectVocabulary;
using ContainerAPIClient::test::words;

TEST(XPCKeysVocabulary, RoutesAreTheServiceNamesInOrder) {
    // The count is pinned separately because expectVocabulary takes its length from the list
    // itself. Adding a route means changing both the list and this number.
    EXPECT_EQ(words(routeNames).size(), 36u);
    expectVocabulary<XPCRoute>(routeNames, routeName, xpcRouteFromName);
}

TEST(XPCKeysVocabulary, KeysAreTheServiceNamesInOrder) {
    // As with the routes, a fused or dropped word shows up here as a wrong count before the walk
    // reports shifted names.
    EXPECT_EQ(words(keyNames).size(), 82u);
    expectVocabulary<XPCKeys>(keyNames, keyName, xpcKeyFromName);
}

// The vocabulary has a key spelled "route", but the message layer keeps the route under its own
// routeKey. Storing it under the former would leave a request that the dispatching side does not
// recognise.
TEST(XPCKeysVocabulary, ARequestCarriesItsRouteUnderTheRouteKeyNotUnderRoute) {
    const XPCMessage request = makeRequest(XPCRoute::networkDelete);
    EXPECT_EQ(request.string(XPCMessage::routeKey), "networkDelete");
    EXPECT_FALSE(request.underlying().get("route"));
}

TEST(XPCKeysVocabulary, TypedAccessorsStoreTheKindTheyAreGiven) {
    // The kind stored follows the C++ type of the argument, which is why the integers are spelled
    // with explicit types: a bare 120 would be an int, neither of the two kinds.
    XPCMessage request = makeRequest(XPCRoute::containerResize);
    set(request, XPCKeys::width, std::uint64_t{120});
    set(request, XPCKeys::signal, std::int64_t{-1});
    set(request, XPCKeys::id, std::string("db"));
    set(request, XPCKeys::forceDelete, true);
    EXPECT_EQ(request.underlying().get("width").type(), ContainerXPC::ObjectType::uint64);
    EXPECT_EQ(uint64(request, XPCKeys::width), 120u);
    // Reading with the wrong accessor neither converts nor throws; it gives 0, which looks just
    // like a stored zero. Reader and writer must therefore agree on the kind of each key.
    EXPECT_EQ(int64(request, XPCKeys::width), 0) << "a uint64 is not read as an int64";
    EXPECT_EQ(int64(request, XPCKeys::signal), -1);
    EXPECT_EQ(string(request, XPCKeys::id), "db");
    EXPECT_TRUE(boolean(request, XPCKeys::forceDelete));
}

} // namespace
} // namespace ContainerAPIClient
