// ProcessFlags: the option groups of the process a command starts (environment, identities, terminal,
// working directory, limits) and of its container's resources. The default constructor holds declarations
// for a command line; the value constructor holds the given values. Texts are kept as typed and judged by
// their readers. Plain values; reading an unfilled field throws ConfigurationError.
//   Flags::Process process;  process.declare(app);  Flags::parseCommandLine(app, {"-e", "A=1"});
//   process.env.value();   // {"A=1"}
#pragma once

#include "Services/ContainerAPIService/Client/FlagOption.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ContainerAPIClient::Flags {

struct Process {
    Process();
    Process(std::optional<std::string> cwd, std::vector<std::string> env, std::vector<std::string> envFile,
            std::optional<std::uint32_t> gid, bool interactive, bool tty, std::optional<std::uint32_t> uid,
            std::vector<std::string> ulimits, std::optional<std::string> user);

    // Declares the options on the command; the group must stay in place until the parse is over.
    void declare(CLI::App& app);

    FlagOption<std::vector<std::string>> env;
    FlagOption<std::vector<std::string>> envFile;
    FlagOption<std::optional<std::uint32_t>> gid;
    FlagOption<bool> interactive;
    FlagOption<bool> tty;
    FlagOption<std::optional<std::string>> user;
    FlagOption<std::optional<std::uint32_t>> uid;
    FlagOption<std::optional<std::string>> cwd;
    FlagOption<std::vector<std::string>> ulimits;
};

struct Resource {
    Resource();
    Resource(std::optional<std::int64_t> cpus, std::optional<std::string> memory);

    void declare(CLI::App& app);

    FlagOption<std::optional<std::int64_t>> cpus;
    FlagOption<std::optional<std::string>> memory;
};

} // namespace ContainerAPIClient::Flags
