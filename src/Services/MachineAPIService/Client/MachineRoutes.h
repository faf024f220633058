// MachineRoutes: the route names of the machine service, one of which every request carries under
// XPCMessage::routeKey. A route's text is its case name; a text converts back only when it equals a name exactly.
//   XPCMessage request = makeRequest(MachineRoutes::listMachine);   // XPCMessageVocabulary.h
#pragma once

#include <optional>
#include <string_view>

namespace MachineAPIClient {

enum class MachineRoutes {
    createMachine,
    deleteMachine,
    listMachine,
    getDefault,
    setDefault,
    bootMachine,
    stopMachine,
    inspectMachine,
    setConfig,
    logsMachine,
};

std::string_view routeName(MachineRoutes value);
std::optional<MachineRoutes> machineRouteFromName(std::string_view name);

} // namespace MachineAPIClient
