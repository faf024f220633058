/*
 * Converts message keys to the text they travel under and back, by scanning one constant table in
 * either direction. The typed accessors of XPCMessageVocabulary.h call keyName on each read and
 * write, so a text changed here changes the key on both sides of this program's own calls, while a
 * peer built with the former text no longer finds the value. The table is constant data without
 * shared mutable state, so both functions can be called from any thread and in any order.
 */
#include "Services/ContainerAPIService/Client/XPCKeys.h"

#include "Services/ContainerAPIService/Client/VocabularyTable.h"

namespace ContainerAPIClient {
namespace {

// The count is part of the type and has to follow the rows. One row too many does not compile, but
// a count larger than the rows does: the spare pairs are value-initialized to the enumerator of
// value zero with an empty text, and an empty name would then convert to that key. Rows are
// matched by their case and not by position, so their order need not follow the enumeration's.
constexpr VocabularyTable<XPCKeys, 82> keyNames = {{
    {XPCKeys::route, "route"},
    {XPCKeys::containers, "containers"},
    {XPCKeys::id, "id"},
    {XPCKeys::processIdentifier, "processIdentifier"},
    {XPCKeys::containerConfig, "containerConfig"},
    {XPCKeys::containerOptions, "containerOptions"},
    {XPCKeys::runtimeData, "runtimeData"},
    {XPCKeys::port, "port"},
    {XPCKeys::exitCode, "exitCode"},
    {XPCKeys::exitedAt, "exitedAt"},
    {XPCKeys::containerEvent, "containerEvent"},
    {XPCKeys::error, "error"},
    {XPCKeys::fd, "fd"},
    {XPCKeys::logs, "logs"},
    {XPCKeys::stopOptions, "stopOptions"},
    {XPCKeys::forceDelete, "forceDelete"},
    {XPCKeys::pluginName, "pluginName"},
    {XPCKeys::plugins, "plugins"},
    {XPCKeys::plugin, "plugin"},
    {XPCKeys::archive, "archive"},
    {XPCKeys::dynamicEnv, "dynamicEnv"},
    {XPCKeys::ping, "ping"},
    {XPCKeys::appRoot, "appRoot"},
    {XPCKeys::installRoot, "installRoot"},
    {XPCKeys::logRoot, "logRoot"},
    {XPCKeys::apiServerVersion, "apiServerVersion"},
    {XPCKeys::apiServerCommit, "apiServerCommit"},
    {XPCKeys::apiServerBuild, "apiServerBuild"},
    {XPCKeys::apiServerAppName, "apiServerAppName"},
    {XPCKeys::signal, "signal"},
    {XPCKeys::snapshot, "snapshot"},
    {XPCKeys::stdin, "stdin"},
    {XPCKeys::stdout, "stdout"},
    {XPCKeys::stderr, "stderr"},
    {XPCKeys::status, "status"},
    {XPCKeys::width, "width"},
    {XPCKeys::height, "height"},
    {XPCKeys::processConfig, "processConfig"},
    {XPCKeys::progressUpdateEndpoint, "progressUpdateEndpoint"},
    {XPCKeys::progressUpdateSetDescription, "progressUpdateSetDescription"},
    {XPCKeys::progressUpdateSetSubDescription, "progressUpdateSetSubDescription"},
    {XPCKeys::progressUpdateSetItemsName, "progressUpdateSetItemsName"},
    {XPCKeys::progressUpdateAddTasks, "progressUpdateAddTasks"},
    {XPCKeys::progressUpdateSetTasks, "progressUpdateSetTasks"},
    {XPCKeys::progressUpdateAddTotalTasks, "progressUpdateAddTotalTasks"},
    {XPCKeys::progressUpdateSetTotalTasks, "progressUpdateSetTotalTasks"},
    {XPCKeys::progressUpdateAddItems, "progressUpdateAddItems"},
    {XPCKeys::progressUpdateSetItems, "progressUpdateSetItems"},
    {XPCKeys::progressUpdateAddTotalItems, "progressUpdateAddTotalItems"},
    {XPCKeys::progressUpdateSetTotalItems, "progressUpdateSetTotalItems"},
    {XPCKeys::progressUpdateAddSize, "progressUpdateAddSize"},
    {XPCKeys::progressUpdateSetSize, "progressUpdateSetSize"},
    {XPCKeys::progressUpdateAddTotalSize, "progressUpdateAddTotalSize"},
    {XPCKeys::progressUpdateSetTotalSize, "progressUpdateSetTotalSize"},
    {XPCKeys::networkId, "networkId"},
    {XPCKeys::networkConfig, "networkConfig"},
    {XPCKeys::networkResource, "networkResource"},
    {XPCKeys::networkResources, "networkResources"},
    {XPCKeys::kernel, "kernel"},
    {XPCKeys::kernelTarURL, "kernelTarURL"},
    {XPCKeys::kernelFilePath, "kernelFilePath"},
    {XPCKeys::systemPlatform, "systemPlatform"},
    {XPCKeys::kernelForce, "kernelForce"},
    {XPCKeys::kernelDigest, "kernelDigest"},
    {XPCKeys::initImage, "initImage"},
    {XPCKeys::volume, "volume"},
    {XPCKeys::volumes, "volumes"},
    {XPCKeys::volumeName, "volumeName"},
    {XPCKeys::volumeSize, "volumeSize"},
    {XPCKeys::volumeDriver, "volumeDriver"},
    {XPCKeys::volumeDriverOpts, "volumeDriverOpts"},
    {XPCKeys::volumeLabels, "volumeLabels"},
    {XPCKeys::volumeReadonly, "volumeReadonly"},
    {XPCKeys::volumeContainerId, "volumeContainerId"},
    {XPCKeys::statistics, "statistics"},
    {XPCKeys::containerSize, "containerSize"},
    {XPCKeys::listFilters, "listFilters"},
    {XPCKeys::diskUsageStats, "diskUsageStats"},
    {XPCKeys::sourcePath, "sourcePath"},
    {XPCKeys::destinationPath, "destinationPath"},
    {XPCKeys::fileMode, "fileMode"},
    {XPCKeys::createParents, "createParents"},
}};

} // namespace

// The view points at a string literal, so it stays valid for the life of the program and callers
// need not copy it. A value without a row gives an empty view, not an exception.
std::string_view keyName(XPCKeys value) {
    return nameIn(keyNames, value);
}

// Scans from the first row and stops at the first equal text: "id" is found at the third row,
// while "ID" runs through the whole table and gives nullopt.
std::optional<XPCKeys> xpcKeyFromName(std::string_view name) {
    return caseNamed(keyNames, name);
}

} // namespace ContainerAPIClient
