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

std::map<std::string, double>& medians() {
    static std::map<std::string, double> values;
    return values;
}

// Times every iteration of `roundTrip` and keeps the median, in microseconds.
template<class RoundTrip>
void timeEach(benchmark::State& state, const std::string& name, RoundTrip roundTrip) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        roundTrip();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(micros.begin(), micros.begin() + static_cast<std::ptrdiff_t>(micros.size() / 2), micros.end());
    medians()[name] = micros[micros.size() / 2];
    state.counters["p50_us"] = medians()[name];
}

void transportSmallRoundTrip(benchmark::State& state) {
    pallinor::bench::TransportEchoPeer peer(socketFolder() / "echo");
    const Object request = smallRequest();
    timeEach(state, "transport", [&] { benchmark::DoNotOptimize(peer.roundTrip(request)); });
}
BENCHMARK(transportSmallRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void bareSocketPairPingPong(benchmark::State& state) {
    const std::size_t frameSize =
        ContainerXPC::Transport::encodeFrame(ContainerXPC::Transport::FrameKind::request, 1, smallRequest())
            .bytes.size();
    pallinor::bench::SocketPairBaseline bare(frameSize, frameSize);
    const std::vector<std::uint8_t> request(frameSize, 0x41);
    std::vector<std::uint8_t> reply(frameSize);
    timeEach(state, "bare", [&] { bare.exchange(request, reply); });
}
BENCHMARK(bareSocketPairPingPong)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

int main(int argc, char** argv) {
    const int status = pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const auto&) {
        const auto transport = medians().find("transport");
        const auto bare = medians().find("bare");
        if (transport != medians().end() && bare != medians().end() && bare->second > 0) {
            std::printf("p50 round trip: transport %.1f us, bare %.1f us; ratio %.2f (goal: at most 2.5)\n",
                        transport->second, bare->second, transport->second / bare->second);
        }
    });
    std::filesystem::remove_all(socketFolder());
    return status;
}
