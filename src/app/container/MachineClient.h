// MachineClient: the one thing the command-line backend asks of the container system's machine service, a
// machine's boot settings, before it falls back to `container machine inspect`. A new client serves each call.
// ServicesMachineClient asks the machine service through the services' client; where nothing listens in the
// service folder its connect fails at once, so the fallback never waits. Calls block and throw the services'
// ContainerRuntimeError.
//   std::unique_ptr<MachineClient> client = std::make_unique<ServicesMachineClient>();
//   client->inspectBootConfig("dev").cpus();
#pragma once

#include "ContainerPersistence/MachineConfig.h"

#include <string>

namespace pallinor {

class MachineClient {
public:
    virtual ~MachineClient() = default;
    // Throws when the service cannot be reached or does not know the machine.
    virtual ContainerPersistence::MachineConfig inspectBootConfig(const std::string& id) = 0;
};

class ServicesMachineClient : public MachineClient {
public:
    ContainerPersistence::MachineConfig inspectBootConfig(const std::string& id) override;
};

} // namespace pallinor
