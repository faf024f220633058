// PathUtils: the container system's three base directories, worked out from an environment map (the process
// environment is read only when the caller passes it), and symbolic-link resolution. An empty variable counts as
// unset. home: $XDG_CONFIG_HOME/container, else <home>/.config/container; appRoot: $CONTAINER_APP_ROOT, else
// <Application Support>/div.azeva.ririzurud; installRoot: $CONTAINER_INSTALL_ROOT, else two levels above the
// running executable. The home directory is $HOME, else the password database's; Application Support is
// $XDG_DATA_HOME, else <home>/.local/share. Pure apart from resolvingSymlinks, which asks the file system.
//   PathUtils::basePath(PathUtils::BaseConfigPath::home, PathUtils::processEnvironment());   // ~/.config/container
#pragma once

#include "app/base/FilePath.h"

#include <map>
#include <optional>
#include <string>

namespace ContainerPersistence::PathUtils {

enum class BaseConfigPath { home, appRoot, installRoot };

using Environment = std::map<std::string, std::string>;

Environment processEnvironment();
// The value of a variable that is set and not empty.
std::optional<std::string> variable(const Environment& environment, const std::string& name);

pallinor::FilePath userHomeDirectory(const Environment& environment);
pallinor::FilePath applicationSupportDirectory(const Environment& environment);

pallinor::FilePath basePath(BaseConfigPath base, const Environment& environment);

// The canonical absolute path, every link, "." and ".." resolved by the system. Throws std::system_error with
// the system's error number (ENOENT for a missing component).
pallinor::FilePath resolvingSymlinks(const pallinor::FilePath& path);

} // namespace ContainerPersistence::PathUtils
