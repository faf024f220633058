// ObjectCreatorCommand: which runtime's command line created or lists an object, the container runtime or
// Docker. Every action on a row is routed by it: to Docker for `docker`, to the container runtime otherwise,
// an absent creator included. Pure and thread-safe.
//   objectCreatorCommandFromRawValue("docker");     // ObjectCreatorCommand::docker
//   objectCreatorCommandFromRawValue("Docker");     // nothing: raw texts match case-sensitively
//   creatorSortKey(std::nullopt);                   // "", which sorts before "container" and "docker"
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace pallinor {

enum class ObjectCreatorCommand { container, docker };

inline constexpr std::array<ObjectCreatorCommand, 2> allObjectCreatorCommands{ObjectCreatorCommand::container,
                                                                              ObjectCreatorCommand::docker};

std::string_view rawValue(ObjectCreatorCommand command);
std::optional<ObjectCreatorCommand> objectCreatorCommandFromRawValue(std::string_view text);

// The sort key of the tables' creator column: the raw text, or the empty text when the creator is absent.
std::string_view creatorSortKey(std::optional<ObjectCreatorCommand> command);

} // namespace pallinor

template<>
struct std::hash<pallinor::ObjectCreatorCommand> {
    std::size_t operator()(pallinor::ObjectCreatorCommand command) const noexcept {
        return std::hash<std::string_view>{}(pallinor::rawValue(command));
    }
};
