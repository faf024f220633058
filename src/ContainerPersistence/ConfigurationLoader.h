// ConfigurationLoader: the container system's settings from its "config.toml" files: the application-root file
// (the read-only copy of the user's own), then the install-root file, each key answered by the first file that
// sets it. With no file present the record's defaults apply. A plug-in's settings are the table
// [plugin.<pluginId>] of the same files. Errors are ContainerRuntimeError invalidArgument with the texts below; the
// copy passes the file system's errors on. Blocking; any number of loads may run at once.
//   const ContainerSystemConfig config = ConfigurationLoader::load();
//   ConfigurationLoader::copyConfigurationToReadOnly();   // <home>/config.toml -> <appRoot>/config/config.toml
#pragma once

#include "ContainerPersistence/ConfigSnapshotDecoder.h"
#include "ContainerPersistence/ContainerSystemConfig.h"
#include "ContainerPersistence/Initable.h"
#include "ContainerPersistence/PathUtils.h"
#include "ContainerPersistence/URL.h"

#include <optional>
#include <string>
#include <vector>

namespace ContainerPersistence {

template<class T>
concept LoadablePluginConfiguration = Initable<T> && requires {
    { T::pluginId } -> std::convertible_to<std::string>;
};

namespace ConfigurationLoader {

pallinor::FilePath configurationFile(PathUtils::BaseConfigPath base);
pallinor::FilePath configurationFile(const pallinor::FilePath& in, PathUtils::BaseConfigPath of);
std::vector<pallinor::FilePath> defaultConfigFiles();

// The snapshot of the files (the default list when none are given); nothing when none of them exists. Throws
// "failed to load configuration from '<path>': <error>".
std::optional<ConfigSnapshot> snapshotOf(const std::vector<pallinor::FilePath>& configurationFiles);
[[noreturn]] void failToDecode(const std::string& context, const std::exception& error);
// "plugin" followed by the identifier's dot-separated parts; throws "plugin id must not be empty".
ConfigSnapshot::Key pluginScope(const std::string& pluginId);

template<Initable T>
T loadRecord(const std::vector<pallinor::FilePath>& configurationFiles, const ConfigSnapshot::Key& scope,
             const std::string& context) {
    const std::optional<ConfigSnapshot> snapshot = snapshotOf(configurationFiles);
    if (!snapshot) {
        return T();
    }
    try {
        return ConfigSnapshotDecoder({urlConfigDecodingStrategy()}).decode<T>(snapshot->scoped(scope));
    } catch (const std::exception& error) {
        failToDecode(context, error);
    }
}

// Throws "failed to decode configuration: <error>".
ContainerSystemConfig load(const std::vector<pallinor::FilePath>& configurationFiles = {});

// Keys in decoding messages are those inside the plug-in's table. Throws "failed to decode plugin configuration
// for '<pluginId>': <error>".
template<LoadablePluginConfiguration T>
T loadForPlugin(const std::vector<pallinor::FilePath>& configurationFiles = {}) {
    const std::string pluginId = T::pluginId;
    return loadRecord<T>(configurationFiles, pluginScope(pluginId),
                         "failed to decode plugin configuration for '" + pluginId + "'");
}

// Copies `from` (default <home>/config.toml) to <to>/config/config.toml (default <appRoot>) as a read-only file,
// replacing the old copy in one step; nothing happens when there is no source. No temporary file is left behind.
void copyConfigurationToReadOnly(const std::optional<pallinor::FilePath>& from = std::nullopt,
                                 const std::optional<pallinor::FilePath>& to = std::nullopt);

} // namespace ConfigurationLoader
} // namespace ContainerPersistence
