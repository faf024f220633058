/*
 * Derives the title and command of a registry login from its runtime. The raw text is taken from
 * creatorCommand(), so that mapping decides both; a value other than docker counts as container.
 */
#include "app/ui/images/RegistryLoginRuntime.h"

namespace pallinor {

std::string_view rawText(RegistryLoginRuntime runtime) {
    return rawValue(creatorCommand(runtime));
}

std::string_view registryLoginTitle(RegistryLoginRuntime runtime) {
    return runtime == RegistryLoginRuntime::docker ? "Docker Login" : "Container Registry Login";
}

ObjectCreatorCommand creatorCommand(RegistryLoginRuntime runtime) {
    return runtime == RegistryLoginRuntime::docker ? ObjectCreatorCommand::docker : ObjectCreatorCommand::container;
}

} // namespace pallinor
