/*
 * Converts the API server's routes to their message text and back through one constant table.
 * makeRequest passes routeName's result to the XPCMessage constructor, so the text given here is
 * the one a request carries.
 */
#include "Services/ContainerAPIService/Client/XPCRoute.h"

#include "Services/ContainerAPIService/Client/VocabularyTable.h"

namespace ContainerAPIClient {
namespace {

// A new route needs its row and a raised count together: a count above the rows leaves pairs of
// value zero, which is containerList, with an empty text, so that an empty name would convert to
// containerList.
constexpr VocabularyTable<XPCRoute, 36> routeNames = {{
    {XPCRoute::containerList, "containerList"},
    {XPCRoute::containerCreate, "containerCreate"},
    {XPCRoute::containerBootstrap, "containerBootstrap"},
    {XPCRoute::containerCreateProcess, "containerCreateProcess"},
    {XPCRoute::containerStartProcess, "containerStartProcess"},
    {XPCRoute::containerWait, "containerWait"},
    {XPCRoute::containerDelete, "containerDelete"},
    {XPCRoute::containerStop, "containerStop"},
    {XPCRoute::containerDial, "containerDial"},
    {XPCRoute::containerResize, "containerResize"},
    {XPCRoute::containerKill, "containerKill"},
    {XPCRoute::containerState, "containerState"},
    {XPCRoute::containerLogs, "containerLogs"},
    {XPCRoute::containerEvent, "containerEvent"},
    {XPCRoute::containerStats, "containerStats"},
    {XPCRoute::containerDiskUsage, "containerDiskUsage"},
    {XPCRoute::containerCopyIn, "containerCopyIn"},
    {XPCRoute::containerCopyOut, "containerCopyOut"},
    {XPCRoute::containerExport, "containerExport"},
    {XPCRoute::pluginLoad, "pluginLoad"},
    {XPCRoute::pluginGet, "pluginGet"},
    {XPCRoute::pluginRestart, "pluginRestart"},
    {XPCRoute::pluginUnload, "pluginUnload"},
    {XPCRoute::pluginList, "pluginList"},
    {XPCRoute::networkCreate, "networkCreate"},
    {XPCRoute::networkDelete, "networkDelete"},
    {XPCRoute::networkList, "networkList"},
    {XPCRoute::volumeCreate, "volumeCreate"},
    {XPCRoute::volumeDelete, "volumeDelete"},
    {XPCRoute::volumeList, "volumeList"},
    {XPCRoute::volumeInspect, "volumeInspect"},
    {XPCRoute::volumeDiskUsage, "volumeDiskUsage"},
    {XPCRoute::systemDiskUsage, "systemDiskUsage"},
    {XPCRoute::ping, "ping"},
    {XPCRoute::installKernel, "installKernel"},
    {XPCRoute::getDefaultKernel, "getDefaultKernel"},
}};

} // namespace

// Gives an empty view for a value that has no row; otherwise a view of a literal, valid for the
// whole run.
std::string_view routeName(XPCRoute value) {
    return nameIn(routeNames, value);
}

// Gives nullopt for an unknown name, which the caller has to check before using the route.
std::optional<XPCRoute> xpcRouteFromName(std::string_view name) {
    return caseNamed(routeNames, name);
}

} // namespace ContainerAPIClient
