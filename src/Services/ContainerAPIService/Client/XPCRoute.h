// XPCRoute: the route names of the API server, one of which every request carries under XPCMessage::routeKey.
// A route's text is its case name; a text converts back only when it equals a name exactly.
//   XPCMessage request = makeRequest(XPCRoute::containerList);   // XPCMessageVocabulary.h
#pragma once

#include <optional>
#include <string_view>

namespace ContainerAPIClient {

enum class XPCRoute {
    containerList,
    containerCreate,
    containerBootstrap,
    containerCreateProcess,
    containerStartProcess,
    containerWait,
    containerDelete,
    containerStop,
    containerDial,
    containerResize,
    containerKill,
    containerState,
    containerLogs,
    containerEvent,
    containerStats,
    containerDiskUsage,
    containerCopyIn,
    containerCopyOut,
    containerExport,
    pluginLoad,
    pluginGet,
    pluginRestart,
    pluginUnload,
    pluginList,
    networkCreate,
    networkDelete,
    networkList,
    volumeCreate,
    volumeDelete,
    volumeList,
    volumeInspect,
    volumeDiskUsage,
    systemDiskUsage,
    ping,
    installKernel,
    getDefaultKernel,
};

std::string_view routeName(XPCRoute value);
std::optional<XPCRoute> xpcRouteFromName(std::string_view name);

} // namespace ContainerAPIClient
