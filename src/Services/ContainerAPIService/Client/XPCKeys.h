// XPCKeys: the key names of the API server's messages; a key's text is its case name, and a text converts back
// only when it equals a name exactly. These are the progress keys; the clients add theirs beside them.
//   request.set(keyName(XPCKeys::progressUpdateEndpoint), endpoint);
#pragma once

#include <optional>
#include <string_view>

namespace ContainerAPIClient {

enum class XPCKeys {
    progressUpdateEndpoint,
    progressUpdateSetDescription,
    progressUpdateSetSubDescription,
    progressUpdateSetItemsName,
    progressUpdateAddTasks,
    progressUpdateSetTasks,
    progressUpdateAddTotalTasks,
    progressUpdateSetTotalTasks,
    progressUpdateAddItems,
    progressUpdateSetItems,
    progressUpdateAddTotalItems,
    progressUpdateSetTotalItems,
    progressUpdateAddSize,
    progressUpdateSetSize,
    progressUpdateAddTotalSize,
    progressUpdateSetTotalSize,
};

std::string_view keyName(XPCKeys key);
std::optional<XPCKeys> xpcKeyFromName(std::string_view name);

} // namespace ContainerAPIClient
