// ContainerSystemConfig: the installed container system's configuration, eight sections with a built-in
// default for every value. Decoded through the record decoder, from JSON or from the TOML configuration files, by
// one routine; every section and key may be missing, so "{}" gives the complete defaults (the application decodes
// exactly that); encoding writes every section. An immutable value, safe to share between threads. decode throws
// the first failing section's error: DecodingError, Measurement::ParseError or the machine settings'
// ContainerRuntimeError.
//   const auto config = decodeJsonRecord<ContainerSystemConfig>("{}");
//   config.registry().domain();   // "docker.io"
#pragma once

#include "ContainerPersistence/ConfigSections.h"
#include "ContainerPersistence/Initable.h"
#include "ContainerPersistence/MachineConfig.h"

namespace ContainerPersistence {

class ContainerSystemConfig {
public:
    // Every default; the machine section is the host's defaults.
    ContainerSystemConfig();
    ContainerSystemConfig(BuildConfig build, ContainerConfig container, DNSConfig dns, KernelConfig kernel,
                          MachineConfig machine, NetworkConfig network, RegistryConfig registry, VminitConfig vminit);

    const BuildConfig& build() const { return build_; }
    const ContainerConfig& container() const { return container_; }
    const DNSConfig& dns() const { return dns_; }
    const KernelConfig& kernel() const { return kernel_; }
    const MachineConfig& machine() const { return machine_; }
    const NetworkConfig& network() const { return network_; }
    const RegistryConfig& registry() const { return registry_; }
    const VminitConfig& vminit() const { return vminit_; }

    static ContainerSystemConfig decode(const Decoder& decoder);
    pallinor::Json toJSON() const;

private:
    BuildConfig build_;
    ContainerConfig container_;
    DNSConfig dns_;
    KernelConfig kernel_;
    MachineConfig machine_;
    NetworkConfig network_;
    RegistryConfig registry_;
    VminitConfig vminit_;
};

static_assert(Initable<ContainerSystemConfig>);

} // namespace ContainerPersistence
