/*
 * Runs the operation on the calling thread while a jthread sleeps until the deadline or until the
 * operation has ended. Leaving the inner block stops and joins that thread, also when the
 * operation throws.
 */
#include "Cofferly/TimeoutRunner.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Cofferly::TimeoutRunner {

void run(std::chrono::seconds deadline, std::string_view what, const std::function<void(std::stop_token)>& operation) {
    std::stop_source expired;
    {
        std::jthread timer([&](std::stop_token finished) {
            std::mutex mutex;
            std::condition_variable_any wakeUp;
            std::unique_lock lock(mutex);
            // Nothing notifies the condition and its predicate stays false, so the wait ends by
            // timeout or by the jthread's own stop. Both return false; the second test tells them
            // apart.
            if (!wakeUp.wait_for(lock, finished, deadline, [] { return false; }) && !finished.stop_requested()) {
                expired.request_stop();
            }
        });
        operation(expired.get_token());
    }
    // Read after the join, when the timer can no longer change the answer.
    if (expired.stop_requested()) {
        throw ContainerRuntimeError(ContainerRuntimeError::Code::cancelled,
                                    std::string(what) + " did not finish within " + std::to_string(deadline.count()) +
                                        (deadline.count() == 1 ? " second" : " seconds"));
    }
}

} // namespace Cofferly::TimeoutRunner
