/*
 * Turns a log mode into its raw text and back; the way back compares against rawValue, so both
 * directions share one spelling.
 */
#include "app/model/LogsMode.h"

namespace pallinor {

std::string_view rawValue(LogsMode mode) {
    return mode == LogsMode::stdio ? "stdio" : "boot";
}

std::optional<LogsMode> logsModeFromRawValue(std::string_view text) {
    for (LogsMode mode : allLogsModes) {
        if (rawValue(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace pallinor
