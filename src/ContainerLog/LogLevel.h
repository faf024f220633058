// LogLevel: the seven levels of the container system's logs, in ascending order, with their printed names.
//   levelName(LogLevel::warning);   // "warning"
#pragma once

#include <string_view>

namespace ContainerLog {

enum class LogLevel { trace, debug, info, notice, warning, error, critical };

// The level's name: "trace", "debug", "info", "notice", "warning", "error", "critical".
std::string_view levelName(LogLevel level);

} // namespace ContainerLog
