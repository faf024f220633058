// MachineSnapshot: a machine as the machine service reports it: its definition, run state and boot settings,
// and what the service knows of its dates, backing container, address, disk use and first start. JSON needs
// "configuration", "status" and "bootConfig" (the boot settings' absent keys take this host's defaults); the
// optional keys read absent or null as none ("initialized" as false) and are left out when none. Dates are
// seconds since 2001. Decoding throws DecodingError, or ContainerRuntimeError(invalidArgument) for a bad name
// or boot settings. A plain value.
//   const auto machines = pallinor::decodeJson<std::vector<MachineSnapshot>>(reply);
//   machines[0].id();
#pragma once

#include "Services/MachineAPIService/Client/MachineConfiguration.h"

#include "ContainerPersistence/MachineConfig.h"
#include "ContainerResource/Container/ContainerSnapshot.h"

#include "app/base/Date.h"

#include <cstdint>
#include <optional>
#include <string>

namespace MachineAPIClient {

struct MachineSnapshot {
    MachineConfiguration configuration;
    ContainerResource::RuntimeStatus status;
    ContainerPersistence::MachineConfig bootConfig;
    std::optional<pallinor::Date> startedDate;
    std::optional<pallinor::Date> createdDate;
    std::optional<std::string> containerId;
    std::optional<std::string> ipAddress;
    std::optional<std::uint64_t> diskSize;
    bool initialized;

    const std::string& id() const { return configuration.id(); }
    const Cofferly::OCIPlatform& platform() const { return configuration.platform(); }

    static MachineSnapshot fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace MachineAPIClient
