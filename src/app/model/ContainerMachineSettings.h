// ContainerMachineSettings: the editable settings of one machine as the machine settings editor shows and
// changes them. A plain value with equality and hashing over all five fields; the machine's identifier
// travels beside it.
//   ContainerMachineSettings settings{.cpus = "4", .memory = "8G", .homeMount = "ro"};
#pragma once

#include "app/base/HashCombine.h"

#include <cstddef>
#include <functional>
#include <string>

namespace pallinor {

struct ContainerMachineSettings {
    std::string cpus{};      // decimal
    std::string memory{};    // decimal bytes, or whole gibibytes followed by "G"
    std::string homeMount{}; // "ro", "rw" or "none"
    bool virtualization = false;
    std::string kernel{}; // the kernel file's path; empty for the default kernel

    bool operator==(const ContainerMachineSettings&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::ContainerMachineSettings> {
    std::size_t operator()(const pallinor::ContainerMachineSettings& settings) const noexcept {
        return pallinor::hashValues(settings.cpus, settings.memory, settings.homeMount, settings.virtualization,
                                    settings.kernel);
    }
};
