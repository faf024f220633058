// The image client end to end: busybox pushed by the real engine to the loopback registry, pulled by ClientImage
// through the fake images service over plain HTTP, unpacked into a snapshot and shown as its display record.
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include "Cofferly/Registry/OCIRegistryClient.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/LoopbackRegistry.h"
#include "support/TestPeers.h"
#include "support/services/FakeContainerServicesTest.h"

#include <gtest/gtest.h>


namespace ContainerImagesServiceClient {
namespace {

using Cofferly::OCIDescriptor;
using Cofferly::OCIPlatform;
using pallinor::test::readFile;
using TerminalProgress::ProgressUpdateEvent;

struct Progress {
    std::mutex mutex;
    std::int64_t size = 0;
};

class ImagePullEndToEndTest : public pallinor::test::FakeContainerServicesTest {};

TEST_F(ImagePullEndToEndTest, BusyboxPulledThroughTheServiceUnpacksAndShowsOneVariantSizedAsTheRegistryServesIt) {
    const auto socket = pallinor::test::dockerTestSocket();
    if (!socket) {
        GTEST_SKIP() << "PALLINOR_TEST_DOCKER_SOCKET is unset: run through scripts/test to use the Docker Engine";
    }
    pallinor::test::LoopbackRegistry registry;
    const std::string name = "pallinor/busybox-" + pallinor::test::randomNameSuffix();
    const std::string reference = registry.host() + "/" + name + ":local";
    pallinor::RealCLIProcessRunner runner;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"tag", "busybox:local", reference}, {"push", reference}, {"rmi", reference}}) {
        const pallinor::CLICommandResult result =
            runner.run(pallinor::test::dockerCLIPath(), arguments, pallinor::test::dockerPeerEnvironment(*socket),
                       std::nullopt, 120.0);
        ASSERT_EQ(result.exitCode, 0) << result.stderr;
    }
    Cofferly::OCIRegistryClient registryClient(reference, true, std::nullopt);
    const OCIDescriptor served = registryClient.resolve(name, "local");
    const auto manifest = registryClient.fetch<Cofferly::OCIManifest>(name, served);
    std::int64_t blobs = manifest.config.size;
    for (const OCIDescriptor& layer : manifest.layers) {
        blobs += layer.size;
    }
    startHost({"images"});
    const ContainerPersistence::ContainerSystemConfig config;

    auto progress = std::make_shared<Progress>();
    const ClientImage image = ClientImage::pull(
        reference, std::nullopt, Cofferly::RequestScheme::http, config,
        [progress](std::vector<ProgressUpdateEvent> batch) {
            std::lock_guard lock(progress->mutex);
            for (const ProgressUpdateEvent& event : batch) {
                progress->size += event.kind == ProgressUpdateEvent::Kind::addSize ? event.value : 0;
            }
        },
        3);
    EXPECT_EQ(image.reference(), reference);

    const ContainerResource::Filesystem rootfs = image.getCreateSnapshot(OCIPlatform::current(), {});
    ASSERT_TRUE(rootfs.isVirtiofs());
    EXPECT_EQ(readFile(std::filesystem::path(rootfs.source) / "bin" / "busybox"), readFile("/bin/busybox"));

    const ContainerResource::ImageResource resource = image.toImageResource(config);
    ASSERT_EQ(resource.variants().size(), 1u);
    EXPECT_EQ(resource.variants()[0].platform, OCIPlatform::current());
    EXPECT_EQ(resource.variants()[0].digest, served.digest);
    EXPECT_EQ(resource.variants()[0].size, served.size + blobs);
    EXPECT_EQ(resource.displayReference(), reference);

    // Progress is best effort: a batch that has not reached the handler when the call returns is dropped, which a
    // loaded machine showed (the config's 904 bytes of 1,069,747). What arrived counts each blob once at most.
    std::lock_guard lock(progress->mutex);
    EXPECT_GT(progress->size, 0) << "no progress reached the handler";
    EXPECT_LE(progress->size, blobs);
}

} // namespace
} // namespace ContainerImagesServiceClient
