/*
 * Converts MachineKeys cases to their texts and back through one constant table, so both
 * directions read the same pairs and cannot drift apart.
 */
#include "Services/MachineAPIService/Client/MachineKeys.h"

#include "Services/ContainerAPIService/Client/VocabularyTable.h"

namespace MachineAPIClient {
namespace {

// The row count is part of the type: a new enum case needs a row here and a count raised to match.
constexpr ContainerAPIClient::VocabularyTable<MachineKeys, 8> machineKeyNames = {{
    {MachineKeys::id, "id"},
    {MachineKeys::machineConfig, "machineConfig"},
    {MachineKeys::machineResources, "machineResources"},
    {MachineKeys::machines, "machines"},
    {MachineKeys::snapshot, "snapshot"},
    {MachineKeys::bootConfig, "bootConfig"},
    {MachineKeys::logs, "logs"},
    {MachineKeys::dynamicEnv, "dynamicEnv"},
}};

} // namespace

std::string_view keyName(MachineKeys value) {
    return ContainerAPIClient::nameIn(machineKeyNames, value);
}

std::optional<MachineKeys> machineKeyFromName(std::string_view name) {
    return ContainerAPIClient::caseNamed(machineKeyNames, name);
}

} // namespace MachineAPIClient
