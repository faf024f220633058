/*
 * Keeps one stop token per thread, which nested scopes replace and restore in reverse order.
 */
#include "app/process/JobStop.h"

#include <utility>

namespace pallinor {

namespace {

thread_local std::stop_token currentJobToken;

} // namespace

std::stop_token currentJobStopToken() {
    return currentJobToken;
}

JobStopScope::JobStopScope(std::stop_token token)
    : previous_(std::exchange(currentJobToken, std::move(token))) {}

JobStopScope::~JobStopScope() {
    // Must run on the constructing thread, or another thread's token is overwritten.
    currentJobToken = std::move(previous_);
}

JobStoppedError::JobStoppedError()
    : std::runtime_error("The operation was stopped.") {}

} // namespace pallinor
