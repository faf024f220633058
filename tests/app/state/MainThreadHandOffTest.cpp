#include "app/state/MainThreadHandOff.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace pallinor {
namespace {

using namespace std::chrono_literals;

// A worker's wait for one step, as the AWS operations wait: the hand-off holds the only reference to the task.
std::future<std::string> handOver(MainThreadHandOff& handOff) {
    auto task = std::make_shared<std::packaged_task<std::string()>>([] { return std::string("ran"); });
    std::future<std::string> result = task->get_future();
    handOff.post([task = std::move(task)] { (*task)(); });
    return result;
}

TEST(MainThreadHandOffTest, AStepRunsOnTheMainThreadInALaterTurn) {
    auto handOff = std::make_shared<MainThreadHandOff>();
    std::future<std::string> result = handOver(*handOff);
    EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
    QCoreApplication::processEvents();
    ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(result.get(), "ran");
}

TEST(MainThreadHandOffTest, ClosingDropsTheWaitingStepsAndRefusesNewOnesUntilOpenedAgain) {
    auto handOff = std::make_shared<MainThreadHandOff>();
    std::future<std::string> waiting = handOver(*handOff);
    handOff->close();
    // The waiter learns it at once, with no event loop turning.
    ASSERT_EQ(waiting.wait_for(0s), std::future_status::ready);
    EXPECT_THROW(waiting.get(), std::future_error);
    EXPECT_THROW(handOver(*handOff), HandOffRefusedError);
    // The queued call of the dropped step finds nothing to run.
    QCoreApplication::processEvents();

    handOff->open();
    std::future<std::string> later = handOver(*handOff);
    QCoreApplication::processEvents();
    EXPECT_EQ(later.get(), "ran");
}

TEST(MainThreadHandOffTest, AWorkerBlockedOnAStepIsFreedByTheClose) {
    auto handOff = std::make_shared<MainThreadHandOff>();
    std::promise<void> posted;
    std::future<std::string> outcome = std::async(std::launch::async, [&] {
        std::future<std::string> result = handOver(*handOff);
        posted.set_value();
        try {
            return result.get();
        } catch (const std::future_error&) {
            return std::string("dropped");
        }
    });
    posted.get_future().wait();
    handOff->close();
    EXPECT_EQ(outcome.get(), "dropped");
}

} // namespace
} // namespace pallinor
