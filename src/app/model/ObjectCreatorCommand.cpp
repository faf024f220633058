/*
 * Maps a creator to its raw text and back; parsing and the sort key both go through rawValue, so
 * the spelling lives in one place.
 */
#include "app/model/ObjectCreatorCommand.h"

namespace pallinor {

std::string_view rawValue(ObjectCreatorCommand command) {
    switch (command) {
    case ObjectCreatorCommand::container:
        return "container";
    case ObjectCreatorCommand::docker:
        return "docker";
    }
    // Reached only by a value outside the enumerators, which then reads as the container runtime.
    return "container";
}

std::optional<ObjectCreatorCommand> objectCreatorCommandFromRawValue(std::string_view text) {
    for (ObjectCreatorCommand command : allObjectCreatorCommands) {
        if (rawValue(command) == text) {
            return command;
        }
    }
    return std::nullopt;
}

std::string_view creatorSortKey(std::optional<ObjectCreatorCommand> command) {
    return command ? rawValue(*command) : std::string_view();
}

} // namespace pallinor
