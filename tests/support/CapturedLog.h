// CapturedLog: a Logger whose lines the test reads back (without their time stamps); it writes no file, and
// its own notice about that is left out.
//   CapturedLog log;
//   RealDockerTransport transport(socket, log.logger());   // any component that takes a Logger&
//   EXPECT_THAT(log.lines(), Contains("[DockerSocket] GET /_ping"));
#pragma once

#include "app/log/Logger.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace pallinor::test {

class CapturedLog {
public:
    CapturedLog()
        : logger_(
              std::nullopt, [] { return std::chrono::system_clock::now(); },
              [this](std::string_view line) {
                  const std::string_view message = line.substr(line.find(' ') + 1);
                  std::lock_guard lock(mutex_);
                  if (!message.starts_with("Warning: Could not determine log directory")) {
                      lines_.emplace_back(message);
                  }
              }) {}

    Logger& logger() { return logger_; }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Logger logger_; // last: stopped before the lines it writes to go
};

} // namespace pallinor::test
