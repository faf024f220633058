/*
 * Each call makes a temporary services client, inspects the machine and keeps only its boot
 * settings.
 */
#include "app/container/MachineClient.h"

#include "Services/MachineAPIService/Client/MachineClient.h"

namespace pallinor {

ContainerPersistence::MachineConfig ServicesMachineClient::inspectBootConfig(const std::string& id) {
    return MachineAPIClient::MachineClient().inspect(id).bootConfig;
}

} // namespace pallinor
