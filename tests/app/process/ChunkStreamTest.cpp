/*
 * Drives a connected stream and sink pair from both ends and pins down how a stream closes. Chunks
 * put in through the sink wait in a buffer until next() or collect() takes them, and an end or
 * error queued behind them is seen only once the buffer is drained. Closing can come from the
 * producer, from the stream being destroyed or from a stop request; after each, yield() returns
 * false.
 */
#include "app/process/ChunkStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace pallinor {
namespace {

TEST(ChunkStreamTest, DeliversEveryChunkInOrderThenEnds) {
    auto [stream, sink] = ChunkStream::make();
    std::jthread producer([sink = sink] {
        for (int i = 0; i < 1000; ++i) {
            sink.yield(std::to_string(i) + ",");
        }
        sink.finish();
    });
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        expected += std::to_string(i) + ",";
    }
    EXPECT_EQ(stream.collect(), expected);
    // collect() has already consumed the end, so this checks that asking again reports the end
    // once more instead of blocking.
    EXPECT_FALSE(stream.next().has_value());
}

TEST(ChunkStreamTest, ProducerErrorArrivesAfterTheBufferedChunks) {
    auto [stream, sink] = ChunkStream::make();
    sink.yield("partial");
    sink.fail(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(stream.next(), "partial");
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_FALSE(sink.yield("late"));
}

TEST(ChunkStreamTest, ABatchArrivesInOrderAmongSingleChunksAndBeforeTheError) {
    auto [stream, sink] = ChunkStream::make();
    EXPECT_TRUE(sink.yield("a"));
    EXPECT_TRUE(sink.yieldEach({"b", "c"}));
    EXPECT_EQ(stream.next(), "a");
    // An empty batch still returns true: the result says whether the stream is open, not whether
    // something was queued.
    EXPECT_TRUE(sink.yieldEach({}));
    EXPECT_TRUE(sink.yield("d"));
    sink.fail(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(stream.next(), "b");
    EXPECT_EQ(stream.next(), "c");
    EXPECT_EQ(stream.next(), "d");
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_FALSE(sink.yieldEach({"late"}));
}

TEST(ChunkStreamTest, TerminationRunsOnceWhetherTheProducerFinishesOrTheConsumerGoes) {
    std::atomic<int> terminations = 0;
    {
        auto [stream, sink] = ChunkStream::make();
        sink.setOnTermination([&] { ++terminations; });
        sink.finish();
    }
    EXPECT_EQ(terminations, 1);

    // The returned sink outlives its stream, whose destruction at the end of the lambda raises the
    // count from 1 to 2. The later finish() must leave it at 2.
    ChunkSink survivor = [&] {
        auto [stream, sink] = ChunkStream::make();
        sink.setOnTermination([&] { ++terminations; });
        return sink;
    }(); // the stream is dropped here
    EXPECT_EQ(terminations, 2);
    EXPECT_TRUE(survivor.isTerminated());
    EXPECT_FALSE(survivor.yield("nobody reads this"));
    survivor.finish();
    EXPECT_EQ(terminations, 2);

    // An action set after the end runs at once.
    survivor.setOnTermination([&] { ++terminations; });
    EXPECT_EQ(terminations, 3);
}

TEST(ChunkStreamTest, StopRequestWakesAWaitingConsumerAndEndsTheProducer) {
    auto [stream, sink] = ChunkStream::make();
    std::atomic<bool> terminated = false;
    sink.setOnTermination([&] { terminated = true; });
    std::stop_source stop;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    // No chunk is ever sent, so only the stop request can release this call.
    EXPECT_FALSE(stream.next(stop.get_token()).has_value());
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(sink.yield("after the stop"));
}

TEST(ChunkStreamTest, FailedStreamRethrowsItsErrorAtOnce) {
    ChunkStream stream = ChunkStream::failed(std::make_exception_ptr(std::invalid_argument("no")));
    EXPECT_THROW(stream.next(), std::invalid_argument);
}

} // namespace
} // namespace pallinor
