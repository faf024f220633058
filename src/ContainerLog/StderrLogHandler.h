// StderrLogHandler: writes each entry's message to standard error as one line, preceded by a time stamp when
// the handler's level is trace or debug, followed by the entry's own metadata when it has any. Its own metadata is
// kept but not printed. log() may run on any thread; a failed write loses the line.
//   // at info:  "pulled image: [\"ref\": alpine]"
//   // at debug: "2025-01-31T12:34:56.789Z pulled image"
#pragma once

#include "ContainerLog/LogHandler.h"

namespace ContainerLog {

class StderrLogHandler : public LogHandler {
public:
    StderrLogHandler() = default;

    std::unique_ptr<LogHandler> clone() const override;
    void log(const LogEntry& entry) const override;

    std::string lineOf(const LogEntry& entry) const;
};

} // namespace ContainerLog
