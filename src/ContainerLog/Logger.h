// Logger: the structured logger of the container system's services: a label, a level, metadata and a handler
// that receives every entry the level lets through, on the calling thread. A message may be given as a
// function, which runs only when the entry is written, so a disabled entry formats nothing. A Logger is a
// value: a copy has its own handler copy, level and metadata. log() may be called from any thread; changing the
// level or metadata of one Logger object is not synchronised.
//   Logger log("div.azeva.ririzurud.apiserver");          // the bootstrapped factory's handler
//   log.log(LogLevel::error, "route handler threw an error", {{"route", "containerList"}, {"error", text}});
//   log.log(LogLevel::debug, [&] { return describe(request); });
#pragma once

#include "ContainerLog/CallbackLogHandler.h"
#include "ContainerLog/LogHandler.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace ContainerLog {

// Where a log call was made: filled in at the call site by the default argument, as std::source_location would be
// (which not every compiler that builds this code provides).
struct LogSourceLocation {
    const char* file;
    const char* function;
    std::uint32_t line;

    static constexpr LogSourceLocation current(const char* file = __builtin_FILE(),
                                               const char* function = __builtin_FUNCTION(),
                                               std::uint32_t line = __builtin_LINE()) {
        return LogSourceLocation{file, function, line};
    }
};

class Logger {
public:
    using Handler = CallbackLogHandler::Callback;

    // The handler of the process's factory (LoggingSystem).
    explicit Logger(std::string label);
    // Entries go to the function, every level; without one nothing is logged.
    Logger(std::string label, Handler handler);
    Logger(std::string label, std::unique_ptr<LogHandler> handler);

    Logger(const Logger& other);
    Logger& operator=(const Logger& other);
    Logger(Logger&&) noexcept = default;
    Logger& operator=(Logger&&) noexcept = default;
    ~Logger() = default;

    const std::string& label() const { return label_; }
    LogLevel logLevel() const { return handler_->logLevel(); }
    void setLogLevel(LogLevel level) { handler_->setLogLevel(level); }
    bool isEnabled(LogLevel level) const { return level >= handler_->logLevel(); }

    std::optional<MetadataValue> metadataValue(const std::string& key) const { return handler_->metadataValue(key); }
    void setMetadataValue(const std::string& key, std::optional<MetadataValue> value) {
        handler_->setMetadataValue(key, std::move(value));
    }

    const LogHandler& handler() const { return *handler_; }

    void log(LogLevel level, std::string message, LogMetadata metadata = {},
             LogSourceLocation where = LogSourceLocation::current()) const {
        if (isEnabled(level)) {
            write(level, std::move(message), std::move(metadata), where);
        }
    }

    template<class MakeMessage>
    requires std::is_invocable_r_v<std::string, MakeMessage&>
    void log(LogLevel level, MakeMessage&& message, LogMetadata metadata = {},
             LogSourceLocation where = LogSourceLocation::current()) const {
        if (isEnabled(level)) {
            write(level, std::invoke(message), std::move(metadata), where);
        }
    }

private:
    void write(LogLevel level, std::string message, LogMetadata metadata, const LogSourceLocation& where) const;

    std::string label_;
    std::unique_ptr<LogHandler> handler_;
};

} // namespace ContainerLog
