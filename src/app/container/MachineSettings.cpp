/*
 * Turns a machine's typed boot settings into the plain values the editor holds, in one expression
 * without state.
 */
#include "app/container/MachineSettings.h"

#include "app/container/ContainerCLIArguments.h"

namespace pallinor {

ContainerMachineSettings editableMachineSettings(const ContainerPersistence::MachineConfig& bootConfig) {
    // Memory is passed on as a byte count, so memorySetting alone picks the unit; the kernel path
    // is optional and is tested before it is read.
    return ContainerMachineSettings{
        .cpus = std::to_string(bootConfig.cpus()),
        .memory =
            ContainerCLI::memorySetting(bootConfig.memory().toUInt64(ContainerPersistence::InformationUnit::bytes)),
        .homeMount = std::string(ContainerPersistence::homeMountText(bootConfig.homeMount())),
        .virtualization = bootConfig.virtualization(),
        .kernel = bootConfig.kernelPath() ? bootConfig.kernelPath()->string() : std::string()};
}

} // namespace pallinor
