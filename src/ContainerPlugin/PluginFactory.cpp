/*
 * Recognises a plug-in by its layout on disk and builds the Plugin value from it. The two
 * factories differ in the paths they work out; pluginAt then does the shared work of finding and
 * reading the configuration, checking the executable and adding the resource folder. The overloads
 * that take a name check it, join it to the parent folder and hand over to the overloads that take
 * a path.
 */
#include "ContainerPlugin/PluginFactory.h"

#include "ContainerPlugin/ServiceRoots.h"

#include <filesystem>

namespace ContainerPlugin {

using pallinor::FilePath;

namespace {

bool existsAt(const FilePath& path) {
    // The error code turns a check that fails, say for lack of search permission, into false
    // instead of an exception.
    std::error_code error;
    return std::filesystem::exists(path.string(), error);
}

FilePath joined(const FilePath& base, const char* components) {
    return base.appending(FilePath(components));
}

// The plug-in whose configuration lies in configDirectory and whose executable is `binary`.
std::optional<Plugin> pluginAt(const FilePath& configDirectory, const std::optional<FilePath>& binary,
                               const ContainerLog::Logger& logger) {
    const std::optional<FilePath> configFile = DefaultPluginFactory::findConfigURL(configDirectory, logger);
    if (!configFile) {
        return std::nullopt;
    }
    // Read before the executable is checked, so a configuration that does not decode throws even
    // where the executable is missing.
    std::optional<PluginConfig> config = PluginConfig::read(*configFile);
    if (!config || !binary || !existsAt(*binary)) {
        return std::nullopt;
    }
    // The resource folder is optional: without it the plug-in is still accepted and resourceURL
    // stays empty.
    const FilePath resources = joined(configDirectory, "resources");
    return Plugin{*binary, std::move(*config), existsAt(resources) ? std::optional(resources) : std::nullopt};
}

} // namespace

std::optional<FilePath> DefaultPluginFactory::findConfigURL(const FilePath& directory,
                                                            const ContainerLog::Logger& logger) {
    // Looked for first, so with both files present config.toml wins and no warning is logged.
    const FilePath toml = joined(directory, "config.toml");
    if (existsAt(toml)) {
        return toml;
    }
    const FilePath json = joined(directory, "config.json");
    if (!existsAt(json)) {
        return std::nullopt;
    }
    logger.log(ContainerLog::LogLevel::warning, "Plugin using legacy config.json; please migrate to config.toml",
               {{"path", json.string()}});
    return json;
}

std::optional<Plugin> DefaultPluginFactory::create(const FilePath& installURL) const {
    // The folder's name doubles as the executable's: "/p/dns" leads to "/p/dns/bin/dns", and
    // Plugin::name() then gives "dns" again.
    const std::string name = installURL.lastComponent().value_or("");
    return pluginAt(installURL, installURL.appending(FilePath("bin")).appending(FilePath(name)), logger_);
}

std::optional<Plugin> DefaultPluginFactory::create(const FilePath& parentURL, const std::string& name) const {
    // Must precede the join, as a name like ".." would otherwise lead out of parentURL.
    validatePluginName(name);
    return create(parentURL.appending(FilePath(name)));
}

std::optional<Plugin> AppBundlePluginFactory::create(const FilePath& installURL) const {
    const std::string bundleName = installURL.lastComponent().value_or("");
    // The configuration is read before the name is checked, so a legacy configuration is reported either way.
    std::optional<FilePath> binary;
    // The length check leaves at least one character before the suffix: "dns.app" gives "dns",
    // while ".app" alone leaves binary empty and pluginAt then answers nothing.
    if (bundleName.size() > 4 && bundleName.ends_with(".app")) {
        binary = joined(installURL, "Contents/MacOS").appending(FilePath(bundleName.substr(0, bundleName.size() - 4)));
    }
    return pluginAt(joined(installURL, "Contents/Resources"), binary, logger_);
}

std::optional<Plugin> AppBundlePluginFactory::create(const FilePath& parentURL, const std::string& name) const {
    // Checks the bare name, before the suffix is added: ".." would become "...app", which no
    // longer looks like a parent reference.
    validatePluginName(name);
    return create(parentURL.appending(FilePath(name + ".app")));
}

} // namespace ContainerPlugin
