/*
 * Passes entries to a shared function. An empty function becomes a null pointer, which log()
 * tests, and a clone copies the pointer, not the function and its captures.
 */
#include "ContainerLog/CallbackLogHandler.h"

namespace ContainerLog {

CallbackLogHandler::CallbackLogHandler(Callback callback)
    : LogHandler(LogLevel::trace)
    , callback_(callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr) {}

std::unique_ptr<LogHandler> CallbackLogHandler::clone() const {
    return std::make_unique<CallbackLogHandler>(*this);
}

void CallbackLogHandler::log(const LogEntry& entry) const {
    if (callback_) {
        (*callback_)(entry);
    }
}

} // namespace ContainerLog
