// Logger: the structured logger of the container system's services: a label, seven levels from trace to
// critical, a short message and string metadata per entry. log() hands each entry to the logger's handler, on
// the calling thread; a logger without a handler logs nothing. Copies share the handler, which must be safe to
// call from any thread.
//   Logger log("div.azeva.ririzurud.apiserver", handler);
//   log.log(LogLevel::error, "route handler threw an error", {{"route", "containerList"}, {"error", text}});
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ContainerLog {

enum class LogLevel { trace, debug, info, notice, warning, error, critical };

// The level's name: "trace", "debug", "info", "notice", "warning", "error", "critical".
std::string_view levelName(LogLevel level);

using LogMetadata = std::map<std::string, std::string>;

struct LogEntry {
    std::string label;
    LogLevel level;
    std::string message;
    LogMetadata metadata;
};

class Logger {
public:
    using Handler = std::function<void(const LogEntry&)>;

    explicit Logger(std::string label, Handler handler = nullptr);

    const std::string& label() const { return label_; }
    void log(LogLevel level, std::string message, LogMetadata metadata = {}) const;

private:
    std::string label_;
    std::shared_ptr<const Handler> handler_;
};

} // namespace ContainerLog
