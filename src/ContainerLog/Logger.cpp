#include "ContainerLog/Logger.h"

#include <array>

namespace ContainerLog {

std::string_view levelName(LogLevel level) {
    static constexpr std::array<std::string_view, 7> names = {"trace",   "debug", "info",    "notice",
                                                              "warning", "error", "critical"};
    return names.at(static_cast<std::size_t>(level));
}

Logger::Logger(std::string label, Handler handler)
    : label_(std::move(label))
    , handler_(handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr) {}

void Logger::log(LogLevel level, std::string message, LogMetadata metadata) const {
    if (handler_) {
        (*handler_)(LogEntry{label_, level, std::move(message), std::move(metadata)});
    }
}

} // namespace ContainerLog
