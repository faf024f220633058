// PluginLoader: finds the container system's plug-ins in an ordered list of folders (the first folder's plug-in
// wins over a later one of the same name), registers service plug-ins with launchd and removes them again, and adds
// the command-line plug-ins to the command line's help text. Registration writes <state>/service.plist (mode 0600:
// the job's environment carries the proxy settings, which may hold credentials) and bootstraps it; a bootstrap that
// launchctl refuses is logged as a warning with its status, not thrown. Blocking, no state between calls; the
// searches never throw and log what they skip.
//   PluginLoader loader(appRoot, installRoot, logRoot, {PluginLoader::userPluginsDir(installRoot)}, factories, log);
//   for (const Plugin& plugin : loader.findPlugins()) if (plugin.shouldBoot()) loader.registerWithLaunchd(plugin);
#pragma once

#include "ContainerLog/Logger.h"
#include "ContainerPlugin/Plugin.h"
#include "ContainerPlugin/PluginFactory.h"
#include "ContainerPlugin/ServiceManager.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ContainerPlugin {

class PluginLoader {
public:
    using Environment = std::map<std::string, std::string>;

    static const std::set<std::string>& proxyKeys();

    // Creates <appRoot>/plugin-state; its error is thrown.
    PluginLoader(pallinor::FilePath appRoot, pallinor::FilePath installRoot, std::optional<pallinor::FilePath> logRoot,
                 std::vector<pallinor::FilePath> pluginDirectories,
                 std::vector<std::shared_ptr<const PluginFactory>> pluginFactories,
                 std::optional<ContainerLog::Logger> log, ServiceManager serviceManager = ServiceManager());

    const pallinor::FilePath& pluginResourceRoot() const { return pluginResourceRoot_; }

    // <installRoot>/libexec/container-plugins with links resolved; it need not exist.
    static pallinor::FilePath userPluginsDir(const pallinor::FilePath& installRoot);
    // The entries whose name starts with "CONTAINER_" or is one of additionalAllowKeys.
    static Environment filterEnvironment(const Environment& env, const std::set<std::string>& additionalAllowKeys);

    std::vector<Plugin> findPlugins() const;
    std::optional<Plugin> findPlugin(const std::string& name, const std::optional<ContainerLog::Logger>& log) const;

    // A command-line plug-in is never registered. Throws the state folder's, the file's, the domain's and
    // launchctl's start errors.
    void registerWithLaunchd(const Plugin& plugin, const std::optional<pallinor::FilePath>& pluginStateRoot = {},
                             const std::optional<std::vector<std::string>>& args = {},
                             const std::optional<std::string>& instanceId = {}, bool debug = false) const;
    void deregisterWithLaunchd(const Plugin& plugin, const std::optional<std::string>& instanceId = {}) const;

    std::string alterCLIHelpText(const std::string& original) const;

private:
    void warn(const std::optional<ContainerLog::Logger>& log, const std::string& message,
              ContainerLog::LogMetadata metadata) const;

    pallinor::FilePath appRoot_;
    pallinor::FilePath installRoot_;
    std::optional<pallinor::FilePath> logRoot_;
    std::vector<pallinor::FilePath> pluginDirectories_;
    std::vector<std::shared_ptr<const PluginFactory>> pluginFactories_;
    std::optional<ContainerLog::Logger> log_;
    ServiceManager serviceManager_;
    pallinor::FilePath pluginResourceRoot_;
};

} // namespace ContainerPlugin
