/*
 * Holds the process's one factory behind a mutex, in a function-local static that is built on
 * first use and so also serves loggers created during static initialization.
 */
#include "ContainerLog/LoggingSystem.h"

#include "ContainerLog/CallbackLogHandler.h"

#include <mutex>

namespace ContainerLog {
namespace {

struct Installed {
    std::mutex mutex;
    LoggingSystem::Factory factory;
};

Installed& installed() {
    static Installed instance;
    return instance;
}

} // namespace

void LoggingSystem::bootstrap(Factory factory) {
    std::lock_guard lock(installed().mutex);
    installed().factory = std::move(factory);
}

std::unique_ptr<LogHandler> LoggingSystem::makeHandler(const std::string& label) {
    Factory factory;
    {
        // The factory is copied under the lock but called outside it, so one that creates a Logger
        // by label does not deadlock.
        std::lock_guard lock(installed().mutex);
        factory = installed().factory;
    }
    std::unique_ptr<LogHandler> handler = factory ? factory(label) : nullptr;
    // A factory that returns null ends like no factory: with a handler that drops entries.
    return handler ? std::move(handler) : std::make_unique<CallbackLogHandler>(nullptr);
}

} // namespace ContainerLog
