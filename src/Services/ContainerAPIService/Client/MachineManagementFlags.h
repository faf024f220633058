// MachineManagementFlags: the option group that picks which platform of an image a new machine uses. It has no
// value constructor: code that parses no command line assigns all three fields before anything reads them.
//   Flags::MachineManagement machine;  machine.declare(app);     // or
//   machine.arch = "arm64";  machine.os = "linux";  machine.platform = std::nullopt;
#pragma once

#include "Services/ContainerAPIService/Client/FlagOption.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace ContainerAPIClient::Flags {

struct MachineManagement {
    MachineManagement();
    void declare(CLI::App& app);

    FlagOption<std::string> arch;
    FlagOption<std::string> os;
    // Takes precedence over arch and os when it holds a text.
    FlagOption<std::optional<std::string>> platform;
};

} // namespace ContainerAPIClient::Flags
