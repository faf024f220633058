// ContainerRow: one container of either runtime as the lists show it. A plain value of display texts made
// by the runtime's producer; equality and hashing cover every field, identity is `id`. Pure and thread-safe.
//   ContainerRow row{.id = "web", .image = "nginx:latest", .state = " Exited "};
//   row.isStopped();      // true
//   row.actionSymbol();   // "play.fill"
#pragma once

#include "app/base/SharedText.h"
#include "app/model/ObjectCreatorCommand.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pallinor {

struct ContainerRow {
    std::string id{};
    std::string image{};
    std::string networks{};
    std::string created{};
    std::string started{};
    std::string state{}; // the runtime's own word: "running", "stopped", "exited", "created", "paused", ...
    // By far the largest field: shared by the copies of the row that every list keeps.
    SharedText rawJSON{};
    std::optional<ObjectCreatorCommand> creatorCommand{};

    // The state, trimmed and lower-cased, is "stopped", "exited" or "created".
    bool isStopped() const;
    // The state equals "running" ignoring case, untrimmed: a padded state is not taken for a running container.
    bool isRunning() const;
    // The symbol and accessibility label of the start/stop button: a running container (the state equal to
    // "running" ignoring case, untrimmed) stops, a stopped one starts, any other state has no button.
    std::optional<std::string> actionSymbol() const;
    std::optional<std::string> actionLabel() const;
    std::string creatorSortKey() const { return std::string(pallinor::creatorSortKey(creatorCommand)); }

    bool operator==(const ContainerRow&) const = default;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::ContainerRow> {
    std::size_t operator()(const pallinor::ContainerRow& row) const noexcept;
};
