/*
 * Converts MachineRoutes cases to route texts and back, with both lookups going through one
 * constant table. An unknown text gives an empty optional, so a caller must handle that before it
 * dispatches.
 */
#include "Services/MachineAPIService/Client/MachineRoutes.h"

#include "Services/ContainerAPIService/Client/VocabularyTable.h"

namespace MachineAPIClient {
namespace {

// Adding a route means a new enum case, a row here and a higher count, as the size is fixed in the
// type.
constexpr ContainerAPIClient::VocabularyTable<MachineRoutes, 10> machineRouteNames = {{
    {MachineRoutes::createMachine, "createMachine"},
    {MachineRoutes::deleteMachine, "deleteMachine"},
    {MachineRoutes::listMachine, "listMachine"},
    {MachineRoutes::getDefault, "getDefault"},
    {MachineRoutes::setDefault, "setDefault"},
    {MachineRoutes::bootMachine, "bootMachine"},
    {MachineRoutes::stopMachine, "stopMachine"},
    {MachineRoutes::inspectMachine, "inspectMachine"},
    {MachineRoutes::setConfig, "setConfig"},
    {MachineRoutes::logsMachine, "logsMachine"},
}};

} // namespace

std::string_view routeName(MachineRoutes value) {
    return ContainerAPIClient::nameIn(machineRouteNames, value);
}

std::optional<MachineRoutes> machineRouteFromName(std::string_view name) {
    return ContainerAPIClient::caseNamed(machineRouteNames, name);
}

} // namespace MachineAPIClient
