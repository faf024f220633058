/*
 * Builds entries and gives them to the one handler each logger owns. The constructors put a
 * dropping handler in place of a null one, so the other methods use handler_ untested; a
 * moved-from logger has none and must be assigned before further use.
 */
#include "ContainerLog/Logger.h"

#include "ContainerLog/LoggingSystem.h"

namespace ContainerLog {
namespace {

// The module of a source file: the name of the folder that holds it.
std::string moduleOf(std::string_view file) {
    // "/src/api/Server.cpp" and "api/Server.cpp" both give "api"; a bare "Server.cpp" gives an
    // empty text.
    const std::size_t slash = file.rfind('/');
    if (slash == std::string_view::npos) {
        return "";
    }
    const std::string_view folder = file.substr(0, slash);
    const std::size_t start = folder.rfind('/');
    return std::string(start == std::string_view::npos ? folder : folder.substr(start + 1));
}

} // namespace

// label_ is declared before handler_, so it is already set when makeHandler() reads it.
Logger::Logger(std::string label)
    : label_(std::move(label))
    , handler_(LoggingSystem::makeHandler(label_)) {}

Logger::Logger(std::string label, Handler handler)
    : Logger(std::move(label), std::make_unique<CallbackLogHandler>(std::move(handler))) {}

Logger::Logger(std::string label, std::unique_ptr<LogHandler> handler)
    : label_(std::move(label))
    , handler_(handler ? std::move(handler) : std::make_unique<CallbackLogHandler>(nullptr)) {}

Logger::Logger(const Logger& other)
    : label_(other.label_)
    , handler_(other.handler_->clone()) {}

Logger& Logger::operator=(const Logger& other) {
    if (this != &other) {
        label_ = other.label_;
        handler_ = other.handler_->clone();
    }
    return *this;
}

// Does not test the level itself; both log() overloads do so before calling.
void Logger::write(LogLevel level, std::string message, LogMetadata metadata, const LogSourceLocation& where) const {
    handler_->log(LogEntry{label_, level, std::move(message), std::move(metadata), moduleOf(where.file), where.file,
                           where.function, where.line});
}

} // namespace ContainerLog
