// CallbackLogHandler: hands every entry to a function, at level trace so nothing is held back; without a
// function it drops everything (the handler of loggers made before any bootstrap). Copies share the function,
// which must be safe to call from any thread.
//   Logger log("svc", [](const LogEntry& entry) { std::cerr << entry.message << '\n'; });
#pragma once

#include "ContainerLog/LogHandler.h"

namespace ContainerLog {

class CallbackLogHandler : public LogHandler {
public:
    using Callback = std::function<void(const LogEntry&)>;

    explicit CallbackLogHandler(Callback callback);

    std::unique_ptr<LogHandler> clone() const override;
    void log(const LogEntry& entry) const override;

private:
    std::shared_ptr<const Callback> callback_;
};

} // namespace ContainerLog
