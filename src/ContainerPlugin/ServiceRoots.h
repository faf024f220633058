// ServiceRoots: the places the container system's programs agree on, each from its environment variable
// (relative values taken against the working directory, ".." collapsed lexically) or its default, worked out on
// first use, once per process and thread-safely, then fixed. ApplicationRoot: CONTAINER_APP_ROOT, else
// <Application Support>/div.azeva.ririzurud; InstallRoot: CONTAINER_INSTALL_ROOT, else two levels above the
// executable; LogRoot: CONTAINER_LOG_ROOT, else none. PluginStateRoot names one plug-in's state folder.
//   ApplicationRoot::path();                      // "/home/me/.local/share/div.azeva.ririzurud"
//   PluginStateRoot("dns").path();                // "<app root>/plugin-state/dns"
#pragma once

#include "app/base/FilePath.h"

#include <optional>
#include <string>

namespace ContainerPlugin {

struct ApplicationRoot {
    static constexpr const char* environmentName = "CONTAINER_APP_ROOT";
    static pallinor::FilePath defaultPath();
    static const pallinor::FilePath& path();
    static const std::string& pathname() { return path().string(); }
};

struct InstallRoot {
    static constexpr const char* environmentName = "CONTAINER_INSTALL_ROOT";
    static pallinor::FilePath defaultPath();
    static const pallinor::FilePath& path();
    static const std::string& pathname() { return path().string(); }
};

struct LogRoot {
    static constexpr const char* environmentName = "CONTAINER_LOG_ROOT";
    static const std::optional<pallinor::FilePath>& path();
    static std::optional<std::string> pathname();
};

class PluginStateRoot {
public:
    // Throws ContainerRuntimeError invalidArgument "invalid plugin name <name>" unless the name is one path
    // component other than "." and "..", which would name the state folder itself or the application root.
    explicit PluginStateRoot(std::string plugin);

    const std::string& plugin() const { return plugin_; }
    pallinor::FilePath path() const;

private:
    std::string plugin_;
};

// Refuses "", ".", ".." and names with "/" with invalidArgument "invalid plugin name <name>".
void validatePluginName(const std::string& name);

} // namespace ContainerPlugin
