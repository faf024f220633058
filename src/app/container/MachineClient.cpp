#include "app/container/MachineClient.h"

namespace pallinor {

MachineClient::BootConfig UnavailableMachineClient::inspectBootConfig(const std::string& id) {
    throw MachineClientError("The machine service is not available to inspect machine " + id + ".");
}

} // namespace pallinor
