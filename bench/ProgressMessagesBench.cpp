// 10,000 progress messages from a service's ProgressUpdateService to the requester's ProgressUpdateClient, each
// delivered to the handler as a batch, against 10,000 bare frames of the same size over a socketpair, by rate
// (goal: at least a third of the bare rate).
#include "BaselineReporter.h"
#include "SocketPairBaseline.h"

#include "ContainerXPC/Transport/Frame.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateService.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>

namespace {

using ContainerXPC::XPCMessage;
using TerminalProgress::ProgressUpdateEvent;

// Two timed loops share this count, so an iteration of each moves the same number of items and
// main can compare their times directly. Each iteration ends only when the receiving side has
// taken in everything: progressMessages waits on the total its handler keeps, bareFrames on a byte
// from the peer thread. main finds both results by function name, so a renamed benchmark needs its
// string changed there too.
constexpr std::size_t messageCount = 10000;

// The handler's lambda holds its own shared_ptr to this, so the lock and the total last as long as
// the handler does.
struct Delivered {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t events = 0;
};

void progressMessages(benchmark::State& state) {
    auto delivered = std::make_shared<Delivered>();
    XPCMessage request("installKernel");
    ContainerAPIClient::ProgressUpdateClient client(
        [delivered](std::vector<ProgressUpdateEvent> batch) {
            std::lock_guard lock(delivered->mutex);
            delivered->events += batch.size();
            delivered->changed.notify_all();
        },
        request);
    const auto service = ContainerAPIClient::ProgressUpdateService::fromMessage(request);
    const std::vector<ProgressUpdateEvent> batch = {ProgressUpdateEvent::addSize(4096)};
    for (auto _ : state) {
        {
            // No late event can spill into the new total, because the previous iteration waited
            // for its last one.
            std::lock_guard lock(delivered->mutex);
            delivered->events = 0;
        }
        for (std::size_t i = 0; i < messageCount; ++i) {
            service->handler(batch);
        }
        std::unique_lock lock(delivered->mutex);
        // Counts events, not batches, so grouping doesn't matter. The test is for equality: one
        // event per call gives 10,000, and a larger batch would need another target.
        delivered->changed.wait(lock, [&] { return delivered->events == messageCount; });
    }
    client.finish();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messageCount));
}
BENCHMARK(progressMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void bareFrames(benchmark::State& state) {
    XPCMessage message(ContainerXPC::Object::dictionary());
    message.set("progressUpdateAddSize", std::int64_t{4096});
    const auto frame =
        ContainerXPC::Transport::encodeFrame(ContainerXPC::Transport::FrameKind::oneWay, 0, message.underlying());
    // The peer's request is a whole iteration's bytes, so it answers once: 100-byte frames would
    // mean one reply after 1,000,000 bytes.
    pallinor::bench::SocketPairBaseline bare(frame.bytes.size() * messageCount, 1);
    std::vector<std::uint8_t> acknowledgement(1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < messageCount; ++i) {
            pallinor::bench::writeAll(bare.fd(), frame.bytes.data(), frame.bytes.size());
        }
        pallinor::bench::readAll(bare.fd(), acknowledgement.data(), acknowledgement.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messageCount));
}
BENCHMARK(bareFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        const auto progress = times.time("progressMessages");
        const auto bare = times.time("bareFrames");
        // With equal counts the rate ratio is the inverse of the times: 30 ms against 10 ms gives
        // 0.33.
        if (progress && bare && *progress > 0) {
            std::printf("10,000 progress messages: %.1f ms, bare frames %.1f ms; rate ratio %.2f (goal: at least "
                        "0.33)\n",
                        *progress, *bare, *bare / *progress);
        }
    });
}
