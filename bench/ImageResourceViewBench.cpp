// The image client's overhead on its display records: toImageResource of 50 two-platform images on the fake
// images service in process, against the same contentGet exchanges done bare (a connection per request, as the
// client makes them, the reply's path read and the blob parsed into its record) with nothing cached, in the same
// run (goal: at most 1.5 times the bare time).
//   build/bench/image_resource_view_bench --benchmark_repetitions=5
#include "BaselineReporter.h"

#include "FakeServiceHost.h"
#include "Services/ContainerImagesService/Client/ClientImage.h"
#include "Services/ContainerImagesService/Client/ImagesServiceRequest.h"

#include "app/base/JsonReader.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/registry/OCILayoutBuilder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace ContainerImagesServiceClient;
using Cofferly::OCIPlatform;

constexpr int imageCount = 50;

struct ServedImages {
    pallinor::test::TemporaryDirectory folder;
    pallinor::test::EnvironmentChanges environment;
    std::unique_ptr<fakeservices::FakeServiceHost> host;
    std::vector<ContainerResource::ImageDescription> images;
    // The index's digest, then each platform's manifest and configuration digests.
    std::vector<std::vector<std::string>> digests;

    ServedImages() {
        const auto sockets = folder.path() / "xpc";
        std::filesystem::create_directories(sockets);
        ::chmod(sockets.c_str(), 0700);
        environment.set("PALLINOR_XPC_SERVICE_DIR", sockets.string());
        pallinor::test::OCILayoutBuilder layout(folder.path() / "state/content");
        for (int image = 0; image < imageCount; ++image) {
            std::vector<Cofferly::OCIDescriptor> entries;
            std::vector<std::string> blobs;
            for (const char* platform : {"linux/amd64", "linux/arm64/v8"}) {
                const OCIPlatform parsed = OCIPlatform::parse(platform);
                const auto config = layout.addConfig(parsed, "2025-03-04T10:00:0" + std::to_string(image % 10) + "Z");
                const auto layer = layout.addLayer({{"etc/image", std::to_string(image) + platform}}, true);
                const auto manifest = layout.addManifest(config, {layer});
                entries.push_back(pallinor::test::OCILayoutBuilder::forPlatform(manifest, parsed));
                blobs.push_back(manifest.digest);
                blobs.push_back(config.digest);
            }
            const auto index = layout.addIndex(entries);
            blobs.insert(blobs.begin(), index.digest);
            images.push_back({"docker.io/library/app" + std::to_string(image) + ":1", index});
            digests.push_back(blobs);
        }
        host = std::make_unique<fakeservices::FakeServiceHost>(
            sockets, folder.path() / "state", ContainerXPC::Clock::continuous(), std::vector<std::string>{"images"});
    }
};

ServedImages& served() {
    static ServedImages images;
    return images;
}

void toImageResource(benchmark::State& state) {
    const ContainerPersistence::ContainerSystemConfig config;
    for (auto _ : state) {
        for (const auto& description : served().images) {
            benchmark::DoNotOptimize(ClientImage(description).toImageResource(config));
        }
    }
}
BENCHMARK(toImageResource)->Unit(benchmark::kMillisecond)->UseRealTime();

template<class Record>
Record bareRead(const std::string& digest) {
    XPCMessage request = makeRequest(ImagesServiceXPCRoute::contentGet);
    set(request, ImagesServiceXPCKeys::digest, digest);
    const auto path = string(sendToImagesService(request), ImagesServiceXPCKeys::contentPath);
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return pallinor::decodeJson<Record>(bytes.str());
}

// What toImageResource reads, exchange for exchange: the index, then per platform the index, manifest and
// configuration for the configuration and the index and manifest for the manifest.
void bareContentGets(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& blobs : served().digests) {
            benchmark::DoNotOptimize(bareRead<Cofferly::OCIIndex>(blobs[0]));
            for (std::size_t platform = 0; platform < 2; ++platform) {
                const std::string& manifest = blobs[1 + platform * 2];
                const std::string& config = blobs[2 + platform * 2];
                benchmark::DoNotOptimize(bareRead<Cofferly::OCIIndex>(blobs[0]));
                benchmark::DoNotOptimize(bareRead<Cofferly::OCIManifest>(manifest));
                benchmark::DoNotOptimize(bareRead<Cofferly::OCIImageConfig>(config));
                benchmark::DoNotOptimize(bareRead<Cofferly::OCIIndex>(blobs[0]));
                benchmark::DoNotOptimize(bareRead<Cofferly::OCIManifest>(manifest));
            }
        }
    }
}
BENCHMARK(bareContentGets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return pallinor::bench::runBenchmarksWithBaseline(argc, argv, [](const pallinor::bench::BaselineReporter& times) {
        const auto ours = times.time("toImageResource");
        const auto bare = times.time("bareContentGets");
        if (ours && bare) {
            std::printf("toImageResource takes %.2f times as long as the bare contentGet exchanges (goal: 1.5 or "
                        "less)\n",
                        *ours / *bare);
        }
    });
}
