// ManagementFlags: the option group that says how one container is created and run: platform, kernel, init,
// mounts, networks and DNS (the embedded Flags::DNS), published ports and sockets, labels, capabilities, name,
// runtime and run behaviour. Texts are kept as given, except that -k/--kernel is made absolute against the
// working directory (lexically: no "~" expansion, blanks kept). validate() refuses --no-dns with any DNS
// setting; a parse runs it. Plain value; reading an unfilled field throws ConfigurationError.
//   Flags::Management management;  management.declare(app);
//   Flags::parseCommandLine(app, {"--no-dns", "--dns", "1.1.1.1"});   // throws CLI::ValidationError
#pragma once

#include "Services/ContainerAPIService/Client/FlagOption.h"
#include "Services/ContainerAPIService/Client/SettingFlags.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ContainerAPIClient::Flags {

struct Management {
    using Text = std::string;
    using OptionalText = std::optional<std::string>;
    using List = std::vector<std::string>;

    Management();
    // Values in alphabetical order of the members (ssh before shmSize); the kernel is kept as given and
    // nothing is validated.
    Management(Text arch, List capAdd, List capDrop, Text cidfile, bool detach, DNS dns, bool dnsDisabled,
               OptionalText entrypoint, OptionalText initImage, OptionalText kernel, List kernelArgs, List labels,
               List mounts, OptionalText name, List networks, Text os, OptionalText platform, List publishPorts,
               List publishSockets, bool readOnly, bool remove, bool rosetta, OptionalText runtime, bool ssh,
               OptionalText shmSize, List tmpFs, bool useInit, bool virtualization, List volumes);

    // Declares the options, the DNS group's among them; the group must stay in place until the parse is over.
    void declare(CLI::App& app);
    // Throws CLI::ValidationError when DNS is disabled and any DNS setting is given.
    void validate() const;

    FlagOption<Text> arch;
    FlagOption<List> capAdd;
    FlagOption<List> capDrop;
    FlagOption<Text> cidfile;
    FlagOption<bool> detach;
    DNS dns;
    FlagOption<OptionalText> entrypoint;
    FlagOption<bool> useInit;
    FlagOption<OptionalText> initImage;
    FlagOption<OptionalText> kernel;
    FlagOption<List> kernelArgs;
    FlagOption<List> labels;
    FlagOption<List> mounts;
    FlagOption<OptionalText> name;
    FlagOption<List> networks;
    FlagOption<bool> dnsDisabled;
    FlagOption<Text> os;
    FlagOption<List> publishPorts;
    FlagOption<OptionalText> platform;
    FlagOption<List> publishSockets;
    FlagOption<bool> readOnly;
    FlagOption<bool> remove;
    FlagOption<bool> rosetta;
    FlagOption<OptionalText> runtime;
    FlagOption<bool> ssh;
    FlagOption<OptionalText> shmSize;
    FlagOption<List> tmpFs;
    FlagOption<bool> virtualization;
    FlagOption<List> volumes;
};

} // namespace ContainerAPIClient::Flags
