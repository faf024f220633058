// LogEntry: one log call as a handler receives it: the logger's label, the level, the finished message, the
// entry's own metadata, and where it was logged (source is the folder of the file, the module it belongs to).
#pragma once

#include "ContainerLog/LogLevel.h"
#include "ContainerLog/MetadataValue.h"

#include <cstdint>
#include <string>

namespace ContainerLog {

struct LogEntry {
    std::string label;
    LogLevel level;
    std::string message;
    LogMetadata metadata;
    std::string source;
    std::string file;
    std::string function;
    std::uint32_t line = 0;
};

} // namespace ContainerLog
