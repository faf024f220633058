#include "Cofferly/SignalWatcher.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/TimeoutRunner.h"

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Cofferly {
namespace {

TEST(SignalWatcherTest, EveryWatcherOfASignalGetsEachArrivalInOrder) {
    SignalWatcher both({SIGUSR1, SIGUSR2});
    SignalWatcher second({SIGUSR2});
    ::kill(::getpid(), SIGUSR1);
    ::kill(::getpid(), SIGUSR2);
    EXPECT_EQ(both.next(), SIGUSR1);
    EXPECT_EQ(both.next(), SIGUSR2);
    // The first arrival was not this watcher's kind.
    EXPECT_EQ(second.next(), SIGUSR2);
}

TEST(SignalWatcherTest, CancelAndStopEndTheSequence) {
    SignalWatcher cancelled({SIGUSR1});
    std::thread canceller([&] { cancelled.cancel(); });
    EXPECT_EQ(cancelled.next(), std::nullopt);
    canceller.join();

    SignalWatcher stopped({SIGUSR1});
    std::stop_source stop;
    std::thread stopper([&] { stop.request_stop(); });
    EXPECT_EQ(stopped.next(stop.get_token()), std::nullopt);
    stopper.join();
    // Stopping a wait ends the watcher: a later arrival is not handed out.
    ::kill(::getpid(), SIGUSR1);
    EXPECT_EQ(stopped.next(), std::nullopt);
}

TEST(SignalWatcherTest, ArrivalsWithNoWatcherLeftAreDropped) {
    { SignalWatcher gone({SIGUSR2}); }
    // Would end the process if the signal took its default action again.
    ::kill(::getpid(), SIGUSR2);
    SignalWatcher later({SIGUSR2});
    ::kill(::getpid(), SIGUSR2);
    EXPECT_EQ(later.next(), SIGUSR2);
}

TEST(TimeoutRunnerTest, AnOperationWithinItsDeadlineReturnsAndErrorsPassThrough) {
    bool ran = false;
    TimeoutRunner::run(std::chrono::seconds(5), "quick", [&](std::stop_token) { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_THROW(TimeoutRunner::run(std::chrono::seconds(5), "failing",
                                    [](std::stop_token) { throw std::runtime_error("own failure"); }),
                 std::runtime_error);
}

TEST(TimeoutRunnerTest, ThePassedDeadlineStopsTheOperationAndFailsCancelled) {
    const auto start = std::chrono::steady_clock::now();
    try {
        TimeoutRunner::run(std::chrono::seconds(1), "waiting", [](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        ADD_FAILURE() << "no time-out";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), ContainerRuntimeError::Code::cancelled);
        EXPECT_EQ(error.message(), "waiting did not finish within 1 second");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
}

} // namespace
} // namespace Cofferly
