// Parser: the readers of the container command line's process options. They turn the option texts into the
// process record of a container (command, environment, working directory, user and groups, resource limits)
// and read labels and capabilities. Every refusal is a ContainerRuntimeError with code invalidArgument and a
// fixed text; capabilities passes LinuxCapability's error on. Pure functions, except that the environment readers
// look up variables of the process environment and envFile reads a file.
//   const ProcessConfiguration process = Parser::process({"sh", "-c", "true"}, processFlags, managementFlags, image);
//   Parser::rlimit("nofile=1024:2048");   // RLIMIT_NOFILE, soft 1024, hard 2048
//   Parser::labels({"a", "c=d"});         // {"a": "", "c": "d"}
#pragma once

#include "ContainerResource/Container/ProcessConfiguration.h"
#include "Services/ContainerAPIService/Client/ManagementFlags.h"
#include "Services/ContainerAPIService/Client/ProcessFlags.h"

#include "Cofferly/OCIImageConfig.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerAPIClient::Parser {

using ContainerResource::ProcessConfiguration;

// The flags must hold values (parsed or given); an unfilled field throws Flags::ConfigurationError.
ProcessConfiguration process(const std::vector<std::string>& arguments, const Flags::Process& processFlags,
                             const Flags::Management& managementFlags,
                             const std::optional<Cofferly::OCIExecConfig>& config);

// One entry per name, the options over the files and the files over the image; entries in the order their
// names first appear.
std::vector<std::string> allEnv(const std::vector<std::string>& imageEnvs, const std::vector<std::string>& envFiles,
                                const std::vector<std::string>& envs);
// A bare name takes its value from the process environment, or goes when the variable is not set.
std::vector<std::string> env(const std::vector<std::string>& envList);
// A relative path is read against the working directory.
std::vector<std::string> envFile(const std::string& path);

struct UserAndGroups {
    ProcessConfiguration::User user;
    std::vector<std::uint32_t> groups;
};
UserAndGroups user(const std::optional<std::string>& user, std::optional<std::uint32_t> uid,
                   std::optional<std::uint32_t> gid, const ProcessConfiguration::User& defaultUser);

std::vector<ProcessConfiguration::Rlimit> rlimits(const std::vector<std::string>& texts);
// "unlimited" and "-1" are the largest 64-bit value.
ProcessConfiguration::Rlimit rlimit(std::string_view text);

// A later label replaces an earlier one with the same key; keys and values are checked where they are stored.
std::map<std::string, std::string> labels(const std::vector<std::string>& texts);

struct Capabilities {
    std::vector<std::string> capAdd;
    std::vector<std::string> capDrop;
};
// Upper-cased, "CAP_" put in front where missing; "ALL" stays. Order and repetitions are kept.
Capabilities capabilities(const std::vector<std::string>& capAdd, const std::vector<std::string>& capDrop);

// "true" or "t", "false" or "f", in any letter case.
std::optional<bool> parseBool(std::string_view text);

} // namespace ContainerAPIClient::Parser
