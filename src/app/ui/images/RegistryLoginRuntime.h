// RegistryLoginRuntime: the runtime a registry login is for, and the texts that follow from it. The raw text is the
// runtime's command name, as the registry rows' creator is written. Pure.
//   RegistryLoginRuntime runtime = RegistryLoginRuntime::docker;
//   registryLoginTitle(runtime);   // "Docker Login"
#pragma once

#include "app/model/ObjectCreatorCommand.h"

#include <string_view>

namespace pallinor {

enum class RegistryLoginRuntime { docker, container };

std::string_view rawText(RegistryLoginRuntime runtime);
std::string_view registryLoginTitle(RegistryLoginRuntime runtime);
// The runtime whose rows a login for this runtime adds to the list.
ObjectCreatorCommand creatorCommand(RegistryLoginRuntime runtime);

} // namespace pallinor
