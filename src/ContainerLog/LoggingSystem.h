// LoggingSystem: the process's handler factory, which makes the handler of every Logger created by label
// alone. Before any bootstrap the factory makes handlers that drop everything. A later bootstrap replaces the
// factory for loggers made after it; loggers made before keep their handlers. Thread-safe.
//   LoggingSystem::bootstrap([](const std::string& label) { return std::make_unique<StderrLogHandler>(); });
#pragma once

#include "ContainerLog/LogHandler.h"

#include <functional>
#include <memory>
#include <string>

namespace ContainerLog {

class LoggingSystem {
public:
    using Factory = std::function<std::unique_ptr<LogHandler>(const std::string& label)>;

    static void bootstrap(Factory factory);
    static std::unique_ptr<LogHandler> makeHandler(const std::string& label);
};

} // namespace ContainerLog
