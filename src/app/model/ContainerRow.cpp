/*
 * Sorts a container's free-form state word into running, stopped or neither, and derives the
 * start/stop button from that. The hash takes in the fields that equality compares.
 */
#include "app/model/ContainerRow.h"

#include "app/base/HashCombine.h"
#include "app/base/UnicodeText.h"

namespace pallinor {

bool ContainerRow::isStopped() const {
    const std::string word = lowercased(trimmingWhitespaceAndNewlines(state));
    return word == "stopped" || word == "exited" || word == "created";
}

bool ContainerRow::isRunning() const {
    return lowercased(state) == "running";
}

// Uses the same tests in the same order as actionLabel, so a row has both symbol and label or
// neither; "paused", for one, gets no button.
std::optional<std::string> ContainerRow::actionSymbol() const {
    if (isRunning()) {
        return "pause.fill";
    }
    if (isStopped()) {
        return "play.fill";
    }
    return std::nullopt;
}

std::optional<std::string> ContainerRow::actionLabel() const {
    if (isRunning()) {
        return "Stop container";
    }
    if (isStopped()) {
        return "Start container";
    }
    return std::nullopt;
}

} // namespace pallinor

std::size_t std::hash<pallinor::ContainerRow>::operator()(const pallinor::ContainerRow& row) const noexcept {
    return pallinor::hashValues(row.id, row.image, row.networks, row.created, row.started, row.state, row.rawJSON,
                                row.creatorCommand);
}
