// Plugin: one installed plug-in of the container system: its executable, its configuration and its optional
// resource folder. Its name (the executable's file name) is its only identity; the launchd label and the Mach
// service names follow from it. JSON-codable with the paths as file URLs. A plain value.
//   plugin.getLaunchdLabel("2");                                      // "div.azeva.ririzurud.dns.2"
//   plugin.getMachServices(std::nullopt);                             // {"div.azeva.ririzurud.network.dns"}
#pragma once

#include "ContainerPlugin/PluginConfig.h"
#include "app/base/FilePath.h"

#include <optional>
#include <string>
#include <vector>

namespace ContainerPlugin {

inline constexpr const char* launchdDomainPrefix = "div.azeva.ririzurud.";

struct Plugin {
    pallinor::FilePath binaryURL;
    PluginConfig config;
    std::optional<pallinor::FilePath> resourceURL;

    std::string name() const;
    bool shouldBoot() const;
    std::string getLaunchdLabel(const std::optional<std::string>& instanceId) const;
    // One name per declared service, in order (a type declared twice gives its name twice).
    std::vector<std::string> getMachServices(const std::optional<std::string>& instanceId) const;
    std::optional<std::string> getMachService(const std::optional<std::string>& instanceId,
                                              PluginConfig::DaemonPluginType type) const;
    bool hasType(PluginConfig::DaemonPluginType type) const;

    // Replaces this process by the plug-in's executable; args[0] stands for the program and is replaced by the
    // executable's path. Returns only by throwing std::system_error with exec's errno (or EINVAL for no args).
    [[noreturn]] void exec(std::vector<std::string> args) const;

    static Plugin fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerPlugin
