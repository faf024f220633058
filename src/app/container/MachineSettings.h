// editableMachineSettings: what the machine settings editor shows of a machine's boot settings, the same in
// both modes: cpus as a decimal integer, memory as whole gibibytes with "G" or else plain bytes, the home
// mount as "ro", "rw" or "none", the virtualization flag and the kernel's path (empty for the system's). Pure.
//   editableMachineSettings(snapshot.bootConfig).memory;   // "4G" for 4 GiB
#pragma once

#include "ContainerPersistence/MachineConfig.h"
#include "app/model/ContainerMachineSettings.h"

namespace pallinor {

ContainerMachineSettings editableMachineSettings(const ContainerPersistence::MachineConfig& bootConfig);

} // namespace pallinor
