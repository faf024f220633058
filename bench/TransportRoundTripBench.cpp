// A small request and its reply on the message layer's transport alone (no server half) against a bare
// socketpair ping-pong of the same frame sizes, by the median round trip (goal: within 2.5 times the bare one).
#include "BaselineReporter.h"
#include "SocketPairBaseline.h"
#include "TransportEchoPeer.h"

#include "ContainerXPC/Transport/Frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using ContainerXPC::Transport::Object;

Object smallRequest() {
    Object request = Object::dictionary();
    request.set("div.azeva.ririzurud.xpc.route", Object::string("containerState"));
    request.set("id", Object::string("web"));
    return request;
}

std::filesystem::path socketFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pallinor-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Each repetition's median round trip, in microseconds, by side.
std::map<std::string, std::vector<double>>& repetitionMedians() {
    static std::map<std::string, std::vector<double>> values;
    return values;
}

// Times every iteration of `roundTrip` and keeps the repetition's median.
template<class RoundTrip>
void timeEach(benchmark::State& state, const std::string& name, RoundTrip roundTrip) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        roundTrip();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (micros.empty()) {
        return;
    }
    const double p50 = median(std::move(micros));
    repetitionMedians()[name].push_back(p50);
    state.counters["p50_us"] = p50;
}

void transportSmallRoundTrip(benchmark::State& state) {
    pallinor::bench::TransportEchoPeer peer(socketFolder() / "echo");
    const Object request = smallRequest();
    timeEach(state, "transport", [&] { benchmark::DoNotOptimize(peer.roundTrip(request)); });
}
BENCHMARK(transportSmallRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void bareSocketPairPingPong(benchmark::State& state) {
    const std::size_t frameSize =
        ContainerXPC::Transport::encodeFrame(ContainerXPC::Transport::FrameKind::request, 1, smallRequest()).size();
    pallinor::bench::SocketPairBaseline bare(frameSize, frameSize);
    const std::vector<std::uint8_t> request(frameSize, 0x41);
    std::vector<std::uint8_t> reply(frameSize);
    timeEach(state, "bare", [&] { bare.exchange(request, reply); });
}
BENCHMARK(bareSocketPairPingPong)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

int main(int argc, char** argv) {
    const int status = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto&) {
        // The median of the repetitions' medians, so that no single repetition stands for the run.
        const auto transport = repetitionMedians().find("transport");
        const auto bare = repetitionMedians().find("bare");
        if (transport != repetitionMedians().end() && bare != repetitionMedians().end()) {
            const double transportP50 = median(transport->second);
            const double bareP50 = median(bare->second);
            if (bareP50 > 0) {
                std::printf("p50 round trip: transport %.1f us, bare %.1f us (median of %zu repetitions); ratio %.2f "
                            "(goal: at most 2.5)\n",
                            transportP50, bareP50, transport->second.size(), transportP50 / bareP50);
            }
        }
    });
    std::filesystem::remove_all(socketFolder());
    return status;
}
