/*
 * Looks a name up by the enumerator's number, so the array must keep the enum's order; at() throws
 * std::out_of_range for a value past critical.
 */
#include "ContainerLog/LogLevel.h"

#include <array>

namespace ContainerLog {

std::string_view levelName(LogLevel level) {
    static constexpr std::array<std::string_view, 7> names = {"trace",   "debug", "info",    "notice",
                                                              "warning", "error", "critical"};
    return names.at(static_cast<std::size_t>(level));
}

} // namespace ContainerLog
