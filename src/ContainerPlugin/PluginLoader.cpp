/*
 * Searches the plug-in folders, writes launchd job files, has ServiceManager bootstrap or remove
 * the jobs, and extends the command-line help. Folders and factories are tried in the order given,
 * and that order decides which of several plug-ins with one name is taken. findPlugins scans whole
 * folders, findPlugin asks for a single name, and alterCLIHelpText builds on the scan.
 * Registration and removal each work out the label from the plug-in and the instance id, so both
 * need the same id to mean the same job.
 */
#include "ContainerPlugin/PluginLoader.h"

#include "ContainerPersistence/PathUtils.h"
#include "ContainerPlugin/LaunchPlist.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainerPlugin {

namespace fs = std::filesystem;
using ContainerLog::LogLevel;
using pallinor::FilePath;

namespace {

// Written in place, as launchd reads it; created, and kept, readable by the owner only.
void writePrivately(const FilePath& path, const std::string& content) {
    // Close-on-exec keeps the descriptor from passing to a program started meanwhile.
    const int fd = ::open(path.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    std::size_t done = 0;
    // The mode given to open counts only when the file is created, so a file already there with
    // wider permissions is narrowed here, before any content goes in. If that fails the loop
    // writes nothing.
    int failure = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    while (failure == 0 && done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        // An interrupted write is no failure: done stays where it is and the loop tries again.
        // After a short write done moves on by the bytes taken and the rest follows.
        if (written < 0 && errno != EINTR) {
            failure = errno;
        }
        done += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    // The descriptor is closed after a failure too, but an error of close counts only if nothing
    // failed before, so the first cause is the one thrown.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        throw std::system_error(failure, std::generic_category(), "cannot write " + path.string());
    }
}

// The first `units` UTF-16 code units of a UTF-8 text, padded with blanks to exactly that many.
std::string fittedToUtf16Units(const std::string& text, std::size_t units) {
    std::string fitted;
    std::size_t counted = 0;
    for (std::size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        // Only the lead byte is looked at, so the text has to be well-formed UTF-8. For example
        // 0x64 gives 1 and 0xC3 gives 2.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Four bytes encode a code point above U+FFFF, which takes a surrogate pair in UTF-16.
        const std::size_t codeUnits = length == 4 ? 2 : 1;
        // A pair that would cross the limit is left out whole: with 23 of 24 units used it does
        // not fit, and one blank fills the gap.
        if (counted + codeUnits > units) {
            break;
        }
        fitted += text.substr(index, length);
        counted += codeUnits;
        index += length;
    }
    // counted never exceeds units, so the subtraction cannot wrap. "dns" in 24 units gets 21
    // blanks.
    return fitted + std::string(units - counted, ' ');
}

bool isDirectoryOrLinkToOne(const fs::directory_entry& entry) {
    std::error_code error;
    // Follows symbolic links, so a linked plug-in folder counts; a dangling link gives false.
    return entry.is_directory(error);
}

} // namespace

const std::set<std::string>& PluginLoader::proxyKeys() {
    // Both spellings are listed because the lookup in filterEnvironment is case-sensitive.
    static const std::set<std::string> keys = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                               "HTTPS_PROXY", "no_proxy",   "NO_PROXY"};
    return keys;
}

// pluginResourceRoot_ is built from the member appRoot_, as the parameter has been moved from by
// then. This needs appRoot_ to stay declared before it, since members are initialised in
// declaration order.
PluginLoader::PluginLoader(FilePath appRoot, FilePath installRoot, std::optional<FilePath> logRoot,
                           std::vector<FilePath> pluginDirectories,
                           std::vector<std::shared_ptr<const PluginFactory>> pluginFactories,
                           std::optional<ContainerLog::Logger> log, ServiceManager serviceManager)
    : appRoot_(std::move(appRoot))
    , installRoot_(std::move(installRoot))
    , logRoot_(std::move(logRoot))
    , pluginDirectories_(std::move(pluginDirectories))
    , pluginFactories_(std::move(pluginFactories))
    , log_(std::move(log))
    , serviceManager_(std::move(serviceManager))
    , pluginResourceRoot_(appRoot_.appending(FilePath("plugin-state"))) {
    fs::create_directories(pluginResourceRoot_.string());
}

FilePath PluginLoader::userPluginsDir(const FilePath& installRoot) {
    const FilePath directory = installRoot.appending(FilePath("libexec/container-plugins"));
    std::error_code error;
    // Resolves the part of the path that exists and only normalises the rest, so a folder not yet
    // created still gets a usable path. On an error the unresolved path is returned.
    const fs::path resolved = fs::weakly_canonical(directory.string(), error);
    return error ? directory : FilePath(resolved.string());
}

PluginLoader::Environment PluginLoader::filterEnvironment(const Environment& env,
                                                          const std::set<std::string>& additionalAllowKeys) {
    Environment kept;
    for (const auto& [name, value] : env) {
        // "CONTAINER_APP_ROOT" passes by its prefix and "http_proxy" when it is among the allowed
        // keys; with proxyKeys "PATH" is dropped.
        if (name.starts_with("CONTAINER_") || additionalAllowKeys.contains(name)) {
            kept.emplace(name, value);
        }
    }
    return kept;
}

void PluginLoader::warn(const std::optional<ContainerLog::Logger>& log, const std::string& message,
                        ContainerLog::LogMetadata metadata) const {
    if (log) {
        log->log(LogLevel::warning, message, std::move(metadata));
    }
}

std::vector<Plugin> PluginLoader::findPlugins() const {
    std::vector<Plugin> found;
    // Names accepted so far, over all folders. They come from the executable, so a folder "dns"
    // and a bundle "dns.app" compete for the same name.
    std::set<std::string> taken;
    for (const FilePath& directory : pluginDirectories_) {
        std::error_code error;
        if (!fs::exists(directory.string(), error)) {
            continue;
        }
        // On failure canonical gives an empty path, which the iterator cannot open either, so
        // error is still set at the check after the loop.
        const fs::path resolved = fs::canonical(directory.string(), error);
        std::vector<fs::directory_entry> candidates;
        for (fs::directory_iterator entries(resolved, error), end; !error && entries != end; entries.increment(error)) {
            // Hidden entries are passed over without a log line. The directory test has its own
            // error code, so one unreadable entry does not end the scan.
            if (!entries->path().filename().string().starts_with(".") && isDirectoryOrLinkToOne(*entries)) {
                candidates.push_back(*entries);
            }
        }
        // Also covers a failure in mid-scan: a folder that could be listed only in part
        // contributes no plug-ins.
        if (error) {
            continue;
        }
        for (const fs::directory_entry& candidate : candidates) {
            const FilePath path(candidate.path().string());
            std::optional<Plugin> first;
            try {
                // All factories are asked even after a match, so a configuration that does not
                // decode under a later layout still rejects the candidate. The first match is the
                // one kept.
                for (const auto& factory : pluginFactories_) {
                    std::optional<Plugin> plugin = factory->create(path);
                    if (plugin && !first) {
                        first = std::move(plugin);
                    }
                }
            } catch (const std::exception& failure) {
                warn(log_, "not installing plugin with invalid configuration",
                     {{"path", path.string()}, {"error", failure.what()}});
                // Goes on with the next candidate, so one broken plug-in does not hide the others.
                continue;
            }
            if (!first) {
                warn(log_, "not installing plugin with missing configuration", {{"path", path.string()}});
            } else if (taken.contains(first->name())) {
                warn(log_, "not installing shadowed plugin", {{"path", path.string()}, {"name", first->name()}});
            } else {
                taken.insert(first->name());
                found.push_back(std::move(*first));
            }
        }
    }
    return found;
}

std::optional<Plugin> PluginLoader::findPlugin(const std::string& name,
                                               const std::optional<ContainerLog::Logger>& log) const {
    try {
        for (const FilePath& directory : pluginDirectories_) {
            // All layouts are tried in one folder before the next folder, so the folder's rank
            // outweighs the factory's.
            for (const auto& factory : pluginFactories_) {
                if (std::optional<Plugin> plugin = factory->create(directory, name)) {
                    return plugin;
                }
            }
        }
    } catch (const std::exception& failure) {
        // The handler lies outside both loops, so the first exception ends the search and later
        // folders are not tried. It reports to the logger passed in, not to log_.
        warn(log, "not installing plugin with invalid configuration", {{"name", name}, {"error", failure.what()}});
    }
    return std::nullopt;
}

void PluginLoader::registerWithLaunchd(const Plugin& plugin, const std::optional<FilePath>& pluginStateRoot,
                                       const std::optional<std::vector<std::string>>& args,
                                       const std::optional<std::string>& instanceId, bool debug) const {
    if (!plugin.config.servicesConfig) {
        return;
    }
    const PluginConfig::ServicesConfig& services = *plugin.config.servicesConfig;
    const std::string label = plugin.getLaunchdLabel(instanceId);
    if (log_) {
        log_->log(LogLevel::info, "Registering plugin", {{"id", label}});
    }
    // A given state root is used as it is; the default gets the plug-in's name appended, as in
    // <appRoot>/plugin-state/dns. The instance id is not part of the path, so instances registered
    // without a root of their own share one service.plist.
    const FilePath stateDirectory = pluginStateRoot.value_or(pluginResourceRoot_.appending(FilePath(plugin.name())));
    fs::create_directories(stateDirectory.string());

    Environment environment = filterEnvironment(ContainerPersistence::PathUtils::processEnvironment(), proxyKeys());
    // Set after the filter, so the loader's own roots replace values inherited from the
    // environment. Without a logRoot_ an inherited CONTAINER_LOG_ROOT stays.
    environment["CONTAINER_APP_ROOT"] = appRoot_.string();
    environment["CONTAINER_INSTALL_ROOT"] = installRoot_.string();
    if (logRoot_) {
        // The job does not inherit this process's working directory, so a relative path is
        // anchored now: "logs" seen from "/srv/app" becomes "/srv/app/logs".
        environment["CONTAINER_LOG_ROOT"] = logRoot_->isAbsolute()
                                                ? logRoot_->string()
                                                : FilePath(fs::current_path().string()).appending(*logRoot_).string();
    }

    std::vector<std::string> arguments{plugin.binaryURL.string()};
    // "start" is used only when no arguments are given at all; a given list replaces it, even an
    // empty one. A full command line reads: executable, "start", "--resources", folder, "--debug",
    // then the configured defaults.
    const std::vector<std::string> given = args.value_or(std::vector<std::string>{"start"});
    arguments.insert(arguments.end(), given.begin(), given.end());
    if (plugin.resourceURL) {
        arguments.insert(arguments.end(), {"--resources", plugin.resourceURL->string()});
    }
    if (debug) {
        arguments.emplace_back("--debug");
    }
    arguments.insert(arguments.end(), services.defaultArguments.begin(), services.defaultArguments.end());

    // The three session types are the ones getDomainString can turn into a launchd domain.
    const LaunchPlist plist(LaunchPlist::Fields{
        .label = label,
        .arguments = arguments,
        .environment = environment,
        .limitLoadToSessionType =
            std::vector{LaunchPlist::Domain::Aqua, LaunchPlist::Domain::Background, LaunchPlist::Domain::System},
        .runAtLoad = services.runAtLoad,
        .machServices = plugin.getMachServices(instanceId),
    });
    const FilePath plistPath = stateDirectory.appending(FilePath("service.plist"));
    // The file has to be complete and closed before launchctl starts, as it is handed only the
    // path.
    writePrivately(plistPath, plist.encode());
    const std::int32_t status = serviceManager_.registerJob(plistPath.string());
    // launchctl refuses to bootstrap a job that is loaded already; registration goes on, but not silently.
    if (status != 0) {
        warn(log_, "launchctl did not bootstrap the plugin", {{"id", label}, {"status", std::to_string(status)}});
    }
}

void PluginLoader::deregisterWithLaunchd(const Plugin& plugin, const std::optional<std::string>& instanceId) const {
    if (!plugin.config.servicesConfig) {
        return;
    }
    // launchctl wants the label behind its domain here, for example
    // "gui/501/div.azeva.ririzurud.dns", while the job file holds the bare label. Finding the
    // domain can throw, and then nothing is removed.
    const std::string fullLabel = serviceManager_.getDomainString() + "/" + plugin.getLaunchdLabel(instanceId);
    if (log_) {
        log_->log(LogLevel::info, "Deregistering plugin", {{"id", launchdDomainPrefix + plugin.name()}});
    }
    // The exit status is not looked at, so removing a job that is not loaded raises no error.
    serviceManager_.deregister(fullLabel);
}

std::string PluginLoader::alterCLIHelpText(const std::string& original) const {
    std::vector<Plugin> commandLinePlugins;
    for (Plugin& plugin : findPlugins()) {
        if (plugin.config.isCLI()) {
            commandLinePlugins.push_back(std::move(plugin));
        }
    }
    // Without command-line plug-ins the text is returned untouched, blank lines included.
    if (commandLinePlugins.empty()) {
        return original;
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at line feeds and drops empty lines: "a\n\nb" gives "a" and "b". The last line needs
    // no line feed, as a failed find is cut to the text's size, and start then moves past the end
    // and stops the loop.
    while (start <= original.size()) {
        const std::size_t end = std::min(original.find('\n', start), original.size());
        if (end > start) {
            lines.push_back(original.substr(start, end - start));
        }
        start = end + 1;
    }
    lines.emplace_back("PLUGINS:");
    for (const Plugin& plugin : commandLinePlugins) {
        // Names are cut or padded to 24 units, so that with the indent the descriptions start
        // after 26.
        lines.push_back("  " + fittedToUtf16Units(plugin.name(), 24) + plugin.config.abstract);
    }
    std::string text;
    for (const std::string& line : lines) {
        // An empty text marks the first line; this works because no empty line was kept above.
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

} // namespace ContainerPlugin
