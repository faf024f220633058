// A 16 MiB data value sent as one request over the message layer's transport (a small reply) against the bare
// copy of as many bytes over a socketpair, by rate (goal: at least half the bare rate).
#include "BaselineReporter.h"
#include "SocketPairBaseline.h"
#include "TransportEchoPeer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ContainerXPC::Transport::Object;

// 16 x 1,048,576 = 16,777,216 bytes, used by both benchmarks so that their times can be divided
// directly.
constexpr std::size_t bodySize = std::size_t{16} << 20;

// The folder is made on the first call and the same path is returned afterwards. mkdtemp writes
// the unique name over the X characters in place, so it needs the string's own writable buffer.
std::filesystem::path socketFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pallinor-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

void transportSixteenMebibytes(benchmark::State& state) {
    pallinor::bench::TransportEchoPeer peer(socketFolder() / "data");
    // Built once outside the loop, so filling the 16 MiB is not timed.
    Object request = Object::dictionary();
    request.set("data", Object::data(Object::Bytes(bodySize, 0x42)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer.roundTrip(request));
    }
    // Only the request's body is counted, not the small reply: 10 iterations report 167,772,160
    // bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
}
BENCHMARK(transportSixteenMebibytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void bareSixteenMebibyteCopy(benchmark::State& state) {
    // The two sizes match the buffers exchanged below: the body one way, a single byte back.
    pallinor::bench::SocketPairBaseline bare(bodySize, 1);
    const std::vector<std::uint8_t> body(bodySize, 0x42);
    std::vector<std::uint8_t> acknowledgement(1);
    for (auto _ : state) {
        bare.exchange(body, acknowledgement);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
}
// Unit and minimum time equal those of the transport run, as main() compares the two.
BENCHMARK(bareSixteenMebibyteCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    const int status = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto& times) {
        const auto transport = times.time("transportSixteenMebibytes");
        const auto bare = times.time("bareSixteenMebibyteCopy");
        if (transport && bare && *transport > 0) {
            const double mebibytes = static_cast<double>(bodySize) / (1 << 20);
            // Times are in milliseconds, hence the division by 1000. The rate ratio is the inverse
            // of the time ratio: transport 8 ms and bare 5 ms give 2000 and 3200 MiB/s, and 5 / 8
            // = 0.625.
            std::printf("16 MiB: transport %.0f MiB/s, bare %.0f MiB/s; rate ratio %.2f (goal: at least 0.5)\n",
                        mebibytes / (*transport / 1000), mebibytes / (*bare / 1000), *bare / *transport);
        }
    });
    // Runs after the benchmarks, whose peer has its socket path in this folder. If none of them
    // asked for the folder, this call creates it and removes it again.
    std::filesystem::remove_all(socketFolder());
    return status;
}
