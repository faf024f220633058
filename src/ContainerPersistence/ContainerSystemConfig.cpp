#include "ContainerPersistence/ContainerSystemConfig.h"

#include "app/base/JsonWriter.h"

namespace ContainerPersistence {
namespace {

// An absent or null section takes its defaults.
template<class Section>
Section readSection(const pallinor::ObjectReader& reader, std::string_view key, const Section& fallback) {
    std::optional<Section> section = reader.optional<Section>(key);
    return section ? std::move(*section) : fallback;
}

} // namespace

ContainerSystemConfig::ContainerSystemConfig()
    : machine_(MachineConfig::defaultConfig()) {}

ContainerSystemConfig::ContainerSystemConfig(BuildConfig build, ContainerConfig container, DNSConfig dns,
                                             KernelConfig kernel, MachineConfig machine, NetworkConfig network,
                                             RegistryConfig registry, VminitConfig vminit)
    : build_(std::move(build))
    , container_(std::move(container))
    , dns_(std::move(dns))
    , kernel_(std::move(kernel))
    , machine_(std::move(machine))
    , network_(std::move(network))
    , registry_(std::move(registry))
    , vminit_(std::move(vminit)) {}

ContainerSystemConfig ContainerSystemConfig::fromJSON(const pallinor::ObjectReader& reader) {
    // Read in the documented order, so the first failing section is the one reported.
    BuildConfig build = readSection(reader, "build", BuildConfig());
    ContainerConfig container = readSection(reader, "container", ContainerConfig());
    DNSConfig dns = readSection(reader, "dns", DNSConfig());
    KernelConfig kernel = readSection(reader, "kernel", KernelConfig());
    MachineConfig machine = readSection(reader, "machine", MachineConfig::defaultConfig());
    NetworkConfig network = readSection(reader, "network", NetworkConfig());
    RegistryConfig registry = readSection(reader, "registry", RegistryConfig());
    VminitConfig vminit = readSection(reader, "vminit", VminitConfig());
    return ContainerSystemConfig(std::move(build), std::move(container), std::move(dns), std::move(kernel),
                                 std::move(machine), std::move(network), std::move(registry), std::move(vminit));
}

pallinor::Json ContainerSystemConfig::toJSON() const {
    return pallinor::ObjectWriter()
        .set("build", build_)
        .set("container", container_)
        .set("dns", dns_)
        .set("kernel", kernel_)
        .set("machine", machine_)
        .set("network", network_)
        .set("registry", registry_)
        .set("vminit", vminit_)
        .take();
}

} // namespace ContainerPersistence
