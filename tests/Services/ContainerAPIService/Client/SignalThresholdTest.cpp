#include "ShellClientProcess.h"

#include "Cofferly/SignalWatcher.h"
#include "Services/ContainerAPIService/Client/SignalThreshold.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ContainerAPIClient {
namespace {

using pallinor::test::eventually;

// Every case also watches the signals itself: when its own watcher has seen an arrival, the fan-out has handed it to
// every live watcher, so what the threshold did with it is settled (a cancelled watcher is handed nothing).
class SignalThresholdTest : public ::testing::Test {
protected:
    void send(int number, int times = 1) {
        for (int sent = 0; sent < times; ++sent) {
            ::kill(::getpid(), number);
            ASSERT_EQ(observer_.next(), number);
        }
    }

    Cofferly::SignalWatcher observer_{{SIGUSR1, SIGUSR2}};
    std::atomic<int> calls_{0};
};

TEST_F(SignalThresholdTest, ThreeSignalsOfEitherKindCallTheHandlerOnceAndNoMore) {
    SignalThreshold threshold(3, {SIGUSR1, SIGUSR2});
    threshold.start([this] { ++calls_; });
    send(SIGUSR1);
    send(SIGUSR2);
    EXPECT_EQ(calls_.load(), 0);
    send(SIGUSR1);
    ASSERT_TRUE(eventually([&] { return calls_.load() == 1; }));
    send(SIGUSR1, 3);
    EXPECT_EQ(calls_.load(), 1);
}

TEST_F(SignalThresholdTest, ThresholdOneFiresOnTheFirstSignal) {
    SignalThreshold threshold(1, {SIGUSR2});
    threshold.start([this] { ++calls_; });
    send(SIGUSR2);
    EXPECT_TRUE(eventually([&] { return calls_.load() == 1; }));
}

TEST_F(SignalThresholdTest, ThresholdZeroIsNeverReached) {
    {
        SignalThreshold threshold(0, {SIGUSR1});
        threshold.start([this] { ++calls_; });
        send(SIGUSR1, 3);
    }
    // The watching thread has ended with the object, after whatever it made of the three.
    EXPECT_EQ(calls_.load(), 0);
}

TEST_F(SignalThresholdTest, NothingAfterStop) {
    SignalThreshold threshold(1, {SIGUSR1});
    threshold.start([this] { ++calls_; });
    threshold.stop();
    send(SIGUSR1, 2);
    EXPECT_EQ(calls_.load(), 0);
}

} // namespace
} // namespace ContainerAPIClient
