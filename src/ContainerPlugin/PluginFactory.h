// PluginFactory: recognises a plug-in at a place in the file system. DefaultPluginFactory reads the plain layout
// <N>/config.toml (or the legacy config.json), <N>/bin/<N>, <N>/resources; AppBundlePluginFactory the bundle
// <N>.app/Contents/Resources/config.toml, <N>.app/Contents/MacOS/<N>, Contents/Resources/resources. Both answer
// nothing where no plug-in is, and throw pallinor::DecodingError for a configuration that does not decode and
// ContainerRuntimeError for a refused name. Blocking; stateless apart from the logger.
//   DefaultPluginFactory factory(log);
//   std::optional<Plugin> dns = factory.create(FilePath("/libexec/container-plugins"), "dns");
#pragma once

#include "ContainerLog/Logger.h"
#include "ContainerPlugin/Plugin.h"

#include <optional>

namespace ContainerPlugin {

class PluginFactory {
public:
    virtual ~PluginFactory() = default;
    virtual std::optional<Plugin> create(const pallinor::FilePath& installURL) const = 0;
    // Refuses a name that is no single path component ("", ".", "..", one with "/") before looking.
    virtual std::optional<Plugin> create(const pallinor::FilePath& parentURL, const std::string& name) const = 0;
};

class DefaultPluginFactory : public PluginFactory {
public:
    explicit DefaultPluginFactory(ContainerLog::Logger logger)
        : logger_(std::move(logger)) {}

    // config.toml, else config.json with a warning that it is the legacy form; nothing when neither is there.
    static std::optional<pallinor::FilePath> findConfigURL(const pallinor::FilePath& directory,
                                                           const ContainerLog::Logger& logger);

    std::optional<Plugin> create(const pallinor::FilePath& installURL) const override;
    std::optional<Plugin> create(const pallinor::FilePath& parentURL, const std::string& name) const override;

private:
    ContainerLog::Logger logger_;
};

class AppBundlePluginFactory : public PluginFactory {
public:
    explicit AppBundlePluginFactory(ContainerLog::Logger logger)
        : logger_(std::move(logger)) {}

    std::optional<Plugin> create(const pallinor::FilePath& installURL) const override;
    std::optional<Plugin> create(const pallinor::FilePath& parentURL, const std::string& name) const override;

private:
    ContainerLog::Logger logger_;
};

} // namespace ContainerPlugin
