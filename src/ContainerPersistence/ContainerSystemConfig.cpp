/*
 * Assembles the eight configuration sections into one value and converts it from and to keyed
 * form. decode reads the sections one after another and hands them to the memberwise constructor,
 * while toJSON writes them under the same names. A section added here has to appear in the
 * constructor, decode and toJSON alike.
 */
#include "ContainerPersistence/ContainerSystemConfig.h"

#include "app/base/JsonWriter.h"

namespace ContainerPersistence {
// The other seven sections come from their own default constructors; the machine section is
// requested explicitly from defaultConfig.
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

ContainerSystemConfig ContainerSystemConfig::decode(const Decoder& decoder) {
    // Read in the documented order, so the first failing section is the one reported. A missing section reads as
    // one without keys, which gives its defaults.
    const auto sections = decoder.container();
    // Each section gets its own statement because C++ leaves the evaluation order of constructor
    // arguments unspecified. Nested inside the final call, a bad "build" and a bad "dns" could be
    // reported in either order.
    BuildConfig build = sections->decode<BuildConfig>("build");
    ContainerConfig container = sections->decode<ContainerConfig>("container");
    DNSConfig dns = sections->decode<DNSConfig>("dns");
    KernelConfig kernel = sections->decode<KernelConfig>("kernel");
    MachineConfig machine = sections->decode<MachineConfig>("machine");
    NetworkConfig network = sections->decode<NetworkConfig>("network");
    RegistryConfig registry = sections->decode<RegistryConfig>("registry");
    VminitConfig vminit = sections->decode<VminitConfig>("vminit");
    return ContainerSystemConfig(std::move(build), std::move(container), std::move(dns), std::move(kernel),
                                 std::move(machine), std::move(network), std::move(registry), std::move(vminit));
}

// The keys must match those in decode, or a written section would read back as missing and
// silently take its defaults.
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
