// PluginConfig: what a plug-in of the container system is: its one-line description, its author and, for a plug-in
// that runs as a launchd service, the services it offers and how launchd starts it. Read from "config.toml" or the
// older "config.json" with the same keys; unknown keys are ignored, required ones must be there with their kind.
// Plain values.
//   std::optional<PluginConfig> config = PluginConfig::read(FilePath("/p/dns/config.toml"));
//   config->isCLI();
#pragma once

#include "app/base/FilePath.h"
#include "app/base/JsonReader.h"

#include <optional>
#include <string>
#include <vector>

namespace ContainerPlugin {

struct PluginConfig {
    enum class DaemonPluginType { runtime, network, core, auxiliary };

    struct Service {
        DaemonPluginType type;
        std::optional<std::string> description;

        static Service fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON() const;
    };

    struct ServicesConfig {
        bool loadAtBoot;
        bool runAtLoad;
        std::vector<Service> services;
        std::vector<std::string> defaultArguments;

        static ServicesConfig fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON() const;
    };

    std::string abstract;
    std::optional<std::string> author;
    std::optional<ServicesConfig> servicesConfig;

    bool isCLI() const { return !servicesConfig; }

    // Nothing when no file is there, it cannot be read, a TOML file is not UTF-8 or the extension is neither
    // "toml" nor "json" (compared exactly). Throws pallinor::DecodingError for a file that does not decode.
    static std::optional<PluginConfig> read(const pallinor::FilePath& configFile);

    static PluginConfig fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

// "runtime", "network", "core", "auxiliary".
std::string typeText(PluginConfig::DaemonPluginType type);
void fromJSON(const pallinor::ValueReader& value, PluginConfig::DaemonPluginType& type);
pallinor::Json toJSON(PluginConfig::DaemonPluginType type);

} // namespace ContainerPlugin
