/*
 * Derives a plug-in's launchd label and Mach service names from its executable's file name,
 * replaces the process by that executable, and converts the value to and from JSON. Label and
 * service names share one scheme: prefix, for a service its type text, then the name, then the
 * instance suffix if an id is given. Nothing is cached, so a change to binaryURL or config shows
 * in the next call.
 */
#include "ContainerPlugin/Plugin.h"

#include "Cofferly/FileURL.h"
#include "app/base/JsonWriter.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace ContainerPlugin {

using pallinor::FilePath;

namespace {

// Only a present id adds the dot and the suffix: "dns" with id "2" gives "dns.2", without an id it
// stays "dns".
std::string withInstance(std::string name, const std::optional<std::string>& instanceId) {
    return instanceId ? name + "." + *instanceId : name;
}

FilePath readFileURL(const pallinor::ValueReader& value) {
    try {
        return FilePath(Cofferly::filePathFromURL(value.read<std::string>()));
    } catch (const Cofferly::FileURLError& error) {
        // Turns the URL error into a decoding error, so fromJSON reports a bad path like other bad
        // data. No return follows, so this relies on fail throwing.
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, error.what());
    }
}

} // namespace

std::string Plugin::name() const {
    return binaryURL.lastComponent().value_or("");
}

bool Plugin::shouldBoot() const {
    return config.servicesConfig && config.servicesConfig->loadAtBoot;
}

std::string Plugin::getLaunchdLabel(const std::optional<std::string>& instanceId) const {
    return withInstance(launchdDomainPrefix + name(), instanceId);
}

std::vector<std::string> Plugin::getMachServices(const std::optional<std::string>& instanceId) const {
    std::vector<std::string> names;
    if (config.servicesConfig) {
        for (const PluginConfig::Service& service : config.servicesConfig->services) {
            // A network service of "dns" with instance "2" gives the prefix, then "network", ".",
            // "dns" and ".2".
            names.push_back(withInstance(launchdDomainPrefix + typeText(service.type) + "." + name(), instanceId));
        }
    }
    return names;
}

std::optional<std::string> Plugin::getMachService(const std::optional<std::string>& instanceId,
                                                  PluginConfig::DaemonPluginType type) const {
    // Asked first, so no name is given out for a service that getMachServices would not list.
    if (!hasType(type)) {
        return std::nullopt;
    }
    return withInstance(launchdDomainPrefix + typeText(type) + "." + name(), instanceId);
}

bool Plugin::hasType(PluginConfig::DaemonPluginType type) const {
    if (!config.servicesConfig) {
        return false;
    }
    for (const PluginConfig::Service& service : config.servicesConfig->services) {
        if (service.type == type) {
            return true;
        }
    }
    return false;
}

void Plugin::exec(std::vector<std::string> args) const {
    if (args.empty()) {
        throw std::system_error(EINVAL, std::generic_category(), "no arguments for " + binaryURL.string());
    }
    // Must come before the pointers are collected: assigning to the string later could reallocate
    // it and leave argv pointing at freed memory.
    args.front() = binaryURL.string();
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execvp(binaryURL.string().c_str(), argv.data());
    // Reached only when execvp failed, as on success the process image is gone.
    throw std::system_error(errno, std::generic_category(), "cannot run " + binaryURL.string());
}

Plugin Plugin::fromJSON(const pallinor::ObjectReader& reader) {
    std::optional<FilePath> resource;
    if (const std::optional<pallinor::ValueReader> value = reader.optional<pallinor::ValueReader>("resourceURL")) {
        resource = readFileURL(*value);
    }
    // Braces evaluate from left to right, so a bad binaryURL is reported before a bad config, and
    // a bad resourceURL before both.
    return Plugin{readFileURL(reader.required<pallinor::ValueReader>("binaryURL")),
                  reader.required<PluginConfig>("config"), resource};
}

pallinor::Json Plugin::toJSON() const {
    std::optional<std::string> resource;
    if (resourceURL) {
        resource = Cofferly::fileURL(resourceURL->string());
    }
    return pallinor::ObjectWriter()
        .set("binaryURL", Cofferly::fileURL(binaryURL.string()))
        .set("config", config)
        .setOptional("resourceURL", resource)
        .take();
}

} // namespace ContainerPlugin
