/*
 * Turns an environment map into directory paths by trying a variable first and falling back step
 * by step. basePath picks the chain for the requested base; the home and appRoot chains can end in
 * userHomeDirectory, which asks the password database only when HOME gives nothing. Lookups go
 * through variable(), which keeps the rule that empty means unset the same at each step.
 */
#include "ContainerPersistence/PathUtils.h"

#include "ContainerVersion/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace ContainerPersistence::PathUtils {

using pallinor::FilePath;

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Only the first "=" splits, so "A=b=c" gives A the value "b=c"; an entry without one is
        // skipped. For a repeated name emplace keeps the first entry.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

std::optional<std::string> variable(const Environment& environment, const std::string& name) {
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

FilePath userHomeDirectory(const Environment& environment) {
    if (const std::optional<std::string> home = variable(environment, "HOME")) {
        return FilePath(*home);
    }
    passwd entry{};
    passwd* found = nullptr;
    // Holds the strings that entry points to, pw_dir among them, so it must outlive their use. A
    // lookup that fails, for instance because the buffer is too small, ends at the root like a
    // missing entry.
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return FilePath(found->pw_dir);
    }
    // No entry for our user: the root, as the system does for such users.
    return FilePath("/");
}

FilePath applicationSupportDirectory(const Environment& environment) {
    if (const std::optional<std::string> data = variable(environment, "XDG_DATA_HOME")) {
        return FilePath(*data);
    }
    return userHomeDirectory(environment).appending(FilePath(".local/share"));
}

FilePath basePath(BaseConfigPath base, const Environment& environment) {
    switch (base) {
    case BaseConfigPath::home:
        // The container directory is appended to XDG_CONFIG_HOME, whereas the two CONTAINER_
        // variables name the directory itself and are taken unchanged.
        if (const std::optional<std::string> config = variable(environment, "XDG_CONFIG_HOME")) {
            return FilePath(*config).appending(FilePath("container"));
        }
        return userHomeDirectory(environment).appending(FilePath(".config/container"));
    case BaseConfigPath::appRoot:
        if (const std::optional<std::string> root = variable(environment, "CONTAINER_APP_ROOT")) {
            return FilePath(*root);
        }
        return applicationSupportDirectory(environment).appending(FilePath("div.azeva.ririzurud"));
    case BaseConfigPath::installRoot:
        if (const std::optional<std::string> root = variable(environment, "CONTAINER_INSTALL_ROOT")) {
            return FilePath(*root);
        }
        // An executable at /usr/local/bin/tool gives /usr/local.
        return ContainerVersion::CommandLine::executablePath().parent().parent();
    }
    return FilePath();
}

FilePath resolvingSymlinks(const FilePath& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the free deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.string().c_str(), nullptr), &std::free);
    if (!resolved) {
        throw std::system_error(errno, std::generic_category(), "cannot resolve " + path.string());
    }
    return FilePath(resolved.get());
}

} // namespace ContainerPersistence::PathUtils
