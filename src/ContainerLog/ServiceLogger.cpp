/*
 * Installs a handler factory for the whole process, then makes the service's logger through it, so
 * that logger's own handler shows which destination the factory could open.
 */
#include "ContainerLog/ServiceLogger.h"

#include "ContainerLog/FileLogHandler.h"
#include "ContainerLog/LoggingSystem.h"

namespace ContainerLog::ServiceLogger {

Logger bootstrap(const std::string& label, const std::string& category,
                 const std::map<std::string, std::string>& metadata, bool debug,
                 const std::optional<pallinor::FilePath>& logPath, const std::string& systemLogSocket) {
    // Captures copies, since the factory runs again for loggers made after this call has returned,
    // when its reference parameters may be gone.
    LoggingSystem::bootstrap([category, logPath, systemLogSocket](const std::string& loggerLabel) {
        if (logPath) {
            try {
                return std::unique_ptr<LogHandler>(std::make_unique<FileLogHandler>(loggerLabel, category, *logPath));
            } catch (const std::exception&) {
                // Reported by the service's own logger below, once, instead of by every logger made.
            }
        }
        return std::unique_ptr<LogHandler>(std::make_unique<OSLogHandler>(loggerLabel, category, systemLogSocket));
    });
    Logger logger(label);
    if (debug) {
        logger.setLogLevel(LogLevel::debug);
    }
    for (const auto& [key, value] : metadata) {
        logger.setMetadataValue(key, MetadataValue(value));
    }
    // The factory swallowed the failure, so the handler's type is the evidence: a path was given,
    // yet the handler is the system log's.
    if (logPath && dynamic_cast<const OSLogHandler*>(&logger.handler()) != nullptr) {
        logger.log(LogLevel::error, "unable to initialize FileLogHandler, using OSLogHandler",
                   {{"logPath", logPath->string()}});
    }
    return logger;
}

} // namespace ContainerLog::ServiceLogger
