#include "app/model/ContainerRow.h"

#include "app/base/HashCombine.h"
#include "app/base/UnicodeText.h"

namespace pallinor {
namespace {

bool isRunning(const std::string& state) {
    return lowercased(state) == "running";
}

} // namespace

bool ContainerRow::isStopped() const {
    const std::string word = lowercased(trimmingWhitespaceAndNewlines(state));
    return word == "stopped" || word == "exited" || word == "created";
}

std::optional<std::string> ContainerRow::actionSymbol() const {
    if (isRunning(state)) {
        return "pause.fill";
    }
    if (isStopped()) {
        return "play.fill";
    }
    return std::nullopt;
}

std::optional<std::string> ContainerRow::actionLabel() const {
    if (isRunning(state)) {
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
