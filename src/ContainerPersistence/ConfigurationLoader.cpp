/*
 * Locates the TOML configuration files, gathers them into one snapshot and gives decoding failures
 * a common error form; it also installs the user's file as the application root's copy. The
 * header's templates drive the reading: loadRecord takes a snapshot from snapshotOf, decodes the
 * part its scope selects, and passes a std::exception raised there to failToDecode. No state is
 * kept between calls, so each load looks at the disk again.
 */
#include "ContainerPersistence/ConfigurationLoader.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "app/base/UUID.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace ContainerPersistence::ConfigurationLoader {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;
using pallinor::FilePath;
using PathUtils::BaseConfigPath;

FilePath configurationFile(BaseConfigPath base) {
    return configurationFile(PathUtils::basePath(base, PathUtils::processEnvironment()), base);
}

FilePath configurationFile(const FilePath& in, BaseConfigPath of) {
    switch (of) {
    case BaseConfigPath::home:
        return in.appending(FilePath("config.toml"));
    case BaseConfigPath::appRoot:
        return in.appending(FilePath("config/config.toml"));
    case BaseConfigPath::installRoot:
        return in.appending(FilePath("etc/container/config.toml"));
    }
    // Reached only by a value that none of the cases names; the directory then comes back
    // unchanged.
    return in;
}

std::vector<FilePath> defaultConfigFiles() {
    return {configurationFile(BaseConfigPath::appRoot), configurationFile(BaseConfigPath::installRoot)};
}

// One existing file is enough, and then the whole list goes to fromFiles, in an order that carries
// precedence: application root before install root. On nullopt, loadRecord returns a
// default-constructed record without decoding.
std::optional<ConfigSnapshot> snapshotOf(const std::vector<FilePath>& configurationFiles) {
    const std::vector<FilePath> files = configurationFiles.empty() ? defaultConfigFiles() : configurationFiles;
    for (const FilePath& file : files) {
        std::error_code error;
        if (fs::exists(file.string(), error)) {
            return ConfigSnapshot::fromFiles(files);
        }
    }
    return std::nullopt;
}

void failToDecode(const std::string& context, const std::exception& error) {
    throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument, context + ": " + error.what());
}

ConfigSnapshot::Key pluginScope(const std::string& pluginId) {
    if (pluginId.empty()) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::invalidArgument, "plugin id must not be empty");
    }
    ConfigSnapshot::Key scope{"plugin"};
    std::size_t start = 0;
    while (start <= pluginId.size()) {
        // Clamping to the size makes the last part end at the end of the text and lets the loop
        // finish. For "a.b", dot is 1 and "a" is pushed, start becomes 2, dot is clamped to 3 and
        // "b" is pushed, then start 4 ends the loop. Unclamped, npos + 1 would wrap start to 0.
        const std::size_t dot = std::min(pluginId.find('.', start), pluginId.size());
        if (dot > start) {
            scope.push_back(pluginId.substr(start, dot - start));
        }
        start = dot + 1;
    }
    return scope;
}

ContainerSystemConfig load(const std::vector<FilePath>& configurationFiles) {
    return loadRecord<ContainerSystemConfig>(configurationFiles, {}, "failed to decode configuration");
}

void copyConfigurationToReadOnly(const std::optional<FilePath>& from, const std::optional<FilePath>& to) {
    const PathUtils::Environment environment = PathUtils::processEnvironment();
    const FilePath source = from.value_or(configurationFile(BaseConfigPath::home));
    const FilePath root = to.value_or(PathUtils::basePath(BaseConfigPath::appRoot, environment));
    const FilePath destination = configurationFile(root, BaseConfigPath::appRoot);
    std::error_code missing;
    if (!fs::exists(source.string(), missing)) {
        return;
    }
    fs::create_directories(destination.parent().string());
    // The temporary sits in the destination's own directory because a rename cannot cross file
    // systems. The random part and process id keep simultaneous copies from sharing a name.
    const fs::path temporary = fs::path(destination.parent().string()) /
                               (".config.toml." + pallinor::UUID::random().text() + "-" + std::to_string(::getpid()));
    try {
        fs::copy_file(source.string(), temporary, fs::copy_options::overwrite_existing);
        // Set before the rename, so the new file is already read-only when it appears under its
        // final name.
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (std::rename(temporary.c_str(), destination.string().c_str()) != 0) {
            // Saved first, since building the message may change errno.
            const int error = errno;
            throw ContainerRuntimeError(ContainerRuntimeError::Code::internalError,
                                        "failed to move '" + temporary.string() + "' to '" + destination.string() +
                                            "': " + std::strerror(error));
        }
    } catch (...) {
        // The non-throwing remove keeps a cleanup failure from replacing the error being rethrown.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace ContainerPersistence::ConfigurationLoader
