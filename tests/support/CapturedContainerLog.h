// CapturedContainerLog: a container-system Logger whose entries the test reads back. Its handler owns the
// entries it writes to, so a logger copy that outlives the fixture (a server thread ending late) stays safe.
//   CapturedContainerLog log;
//   XPCServer server(listener, routes, log.logger());
//   EXPECT_EQ(log.entries().at(0).message, "invalid request - empty route");
#pragma once

#include "ContainerLog/Logger.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pallinor::test {

class CapturedContainerLog {
public:
    explicit CapturedContainerLog(std::string label = "test")
        : logger_(std::move(label), [state = state_](const ContainerLog::LogEntry& entry) {
            std::lock_guard lock(state->mutex);
            state->entries.push_back(entry);
        }) {}

    const ContainerLog::Logger& logger() const { return logger_; }
    std::vector<ContainerLog::LogEntry> entries() const {
        std::lock_guard lock(state_->mutex);
        return state_->entries;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<ContainerLog::LogEntry> entries;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    ContainerLog::Logger logger_;
};

} // namespace pallinor::test
