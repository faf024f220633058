/*
 * Builds the whole line in memory first and then hands it to standard error in one write call,
 * without a lock or shared buffer.
 */
#include "ContainerLog/StderrLogHandler.h"

#include "app/base/Iso8601.h"

#include <unistd.h>

namespace ContainerLog {

std::unique_ptr<LogHandler> StderrLogHandler::clone() const {
    return std::make_unique<StderrLogHandler>(*this);
}

std::string StderrLogHandler::lineOf(const LogEntry& entry) const {
    std::string line;
    // The handler's level decides, not the entry's: at debug, an info entry is stamped too.
    if (logLevel() <= LogLevel::debug) {
        line = pallinor::iso8601UTC(std::chrono::system_clock::now(), pallinor::Iso8601Fraction::milliseconds) + " ";
    }
    line += entry.message;
    if (!entry.metadata.empty()) {
        line += ": " + metadataMapText(entry.metadata);
    }
    return line + "\n";
}

void StderrLogHandler::log(const LogEntry& entry) const {
    const std::string line = lineOf(entry);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace ContainerLog
