// The registry client's read rate: fetchData of a 256 MiB blob from Debian's docker-registry on loopback, size and
// digest checked, against `curl -o /dev/null` of the same blob URL in the same run (goal: at least 0.8 times
// curl's rate). The registry, the layout it is pushed from and the blob live for the whole run:
//   build/bench/registry_fetch_bench --benchmark_repetitions=5
#include "BaselineReporter.h"

#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"

#include "app/process/RealCLIProcessRunner.h"

#include "support/LoopbackRegistry.h"
#include "support/TemporaryDirectory.h"
#include "support/registry/OCILayoutBuilder.h"
#include "support/registry/PushLayout.h"

#include <cstdio>
#include <memory>
#include <random>

namespace {

using Cofferly::OCIDescriptor;

constexpr std::uint64_t blobSize = 256ull << 20;
const std::string repository = "pallinor/large";

struct PushedBlob {
    pallinor::test::LoopbackRegistry registry;
    pallinor::test::TemporaryDirectory folder;
    OCIDescriptor blob;

    PushedBlob() {
        pallinor::test::OCILayoutBuilder layout(folder.path());
        // Random bytes: neither side may gain from compression or a sparse file.
        std::string bytes(blobSize, '\0');
        std::mt19937_64 random(29);
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            const std::uint64_t value = random();
            bytes.replace(at, 8, reinterpret_cast<const char*>(&value), 8);
        }
        blob = layout.addBlob(bytes, Cofferly::OCIMediaTypes::layerTar);
        layout.tag(layout.addManifest(layout.addConfig(Cofferly::OCIPlatform::parse("linux/amd64")), {blob}), "1");
        pallinor::test::pushLayout(layout.root(), registry.host(), repository);
    }
};

PushedBlob& pushed() {
    static PushedBlob blob;
    return blob;
}

void fetchDataChecked(benchmark::State& state) {
    Cofferly::OCIRegistryClient client(pushed().registry.host() + "/" + repository, true, std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.fetchData(repository, pushed().blob, blobSize));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blobSize));
}
BENCHMARK(fetchDataChecked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void curlToDevNull(benchmark::State& state) {
    const std::string url =
        "http://" + pushed().registry.host() + "/v2/" + repository + "/blobs/" + pushed().blob.digest;
    pallinor::RealCLIProcessRunner runner;
    for (auto _ : state) {
        const pallinor::CLICommandResult result =
            runner.run("/usr/bin/curl", {"-sS", "-L", "-o", "/dev/null", url}, std::nullopt, std::nullopt, 120.0);
        if (result.exitCode != 0) {
            state.SkipWithError(result.stderr.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blobSize));
}
BENCHMARK(curlToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto ours = times.time("fetchDataChecked");
        const auto curl = times.time("curlToDevNull");
        if (ours && curl) {
            std::printf("fetchData reads at %.2f times the rate of curl -o /dev/null (goal: 0.8 or more)\n",
                        *curl / *ours);
        }
    });
}
