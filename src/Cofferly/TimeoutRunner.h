// TimeoutRunner: runs an operation against a deadline in whole seconds, on the calling thread. The operation is
// handed a stop token that is requested when the deadline passes; it must then return soon. When that happened,
// run() throws ContainerRuntimeError cancelled "<what> did not finish within <n> seconds" (even if the operation
// returned normally after the stop); an exception of the operation is passed on unchanged. One helper thread
// keeps the time and is ended before run() returns.
//   Cofferly::TimeoutRunner::run(std::chrono::seconds(3), "process output", [&](std::stop_token stop) {
//       drained.wait(stop);
//   });
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string_view>

namespace Cofferly::TimeoutRunner {

void run(std::chrono::seconds deadline, std::string_view what, const std::function<void(std::stop_token)>& operation);

} // namespace Cofferly::TimeoutRunner
