/*
 * Works out the application, install and log folders and checks plug-in names. Each path() keeps
 * its result in a function-local static, built from the working directory, the environment
 * variable and, except for logs, defaultPath(). A later change of directory or variable has no
 * effect once that path() has run.
 */
#include "ContainerPlugin/ServiceRoots.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPersistence/PathUtils.h"
#include "ContainerPlugin/PathResolution.h"
#include "ContainerVersion/CommandLine.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ContainerPlugin {

using pallinor::FilePath;
namespace PathUtils = ContainerPersistence::PathUtils;

namespace {

FilePath workingDirectory() {
    // The error_code form does not throw: when the working directory cannot be read, the result is
    // an empty path.
    std::error_code error;
    return FilePath(std::filesystem::current_path(error).string());
}

std::optional<std::string> environmentValue(const char* name) {
    // A variable set to empty text comes back as "", not as none; only an unset one gives none.
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

FilePath ApplicationRoot::defaultPath() {
    return PathUtils::applicationSupportDirectory(PathUtils::processEnvironment())
        .appending(FilePath("div.azeva.ririzurud"));
}

const FilePath& ApplicationRoot::path() {
    static const FilePath root = resolve(workingDirectory(), environmentValue(environmentName), defaultPath());
    return root;
}

FilePath InstallRoot::defaultPath() {
    // An executable at /opt/c/bin/tool gives /opt/c.
    return ContainerVersion::CommandLine::executablePath().parent().parent();
}

const FilePath& InstallRoot::path() {
    static const FilePath root = resolve(workingDirectory(), environmentValue(environmentName), defaultPath());
    return root;
}

const std::optional<FilePath>& LogRoot::path() {
    static const std::optional<FilePath> root = resolve(workingDirectory(), environmentValue(environmentName));
    return root;
}

std::optional<std::string> LogRoot::pathname() {
    return path() ? std::optional<std::string>(path()->string()) : std::nullopt;
}

void validatePluginName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                              "invalid plugin name " + name);
    }
}

PluginStateRoot::PluginStateRoot(std::string plugin)
    : plugin_(std::move(plugin)) {
    // Checks the member, since the parameter has been moved from. A throw here leaves no object,
    // so path() can append the name unchecked.
    validatePluginName(plugin_);
}

FilePath PluginStateRoot::path() const {
    return ApplicationRoot::path().appending(FilePath("plugin-state")).appending(FilePath(plugin_));
}

} // namespace ContainerPlugin
