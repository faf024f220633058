// MachineKeys: the key names under which the machine service's requests and replies carry their values. A key's
// text is its case name; a text converts back only when it equals a name exactly.
//   set(request, MachineKeys::id, name);   // XPCMessageVocabulary.h
#pragma once

#include <optional>
#include <string_view>

namespace MachineAPIClient {

enum class MachineKeys {
    id,
    machineConfig,
    machineResources,
    machines,
    snapshot,
    bootConfig,
    logs,
    dynamicEnv,
};

std::string_view keyName(MachineKeys value);
std::optional<MachineKeys> machineKeyFromName(std::string_view name);

} // namespace MachineAPIClient
