// The registry client against Debian's docker-registry on loopback: an image pushed by the real engine (a Docker
// v2 manifest) and a two-platform OCI index pushed from a layout; skopeo reads a layout the builder wrote.
#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/ContentDigest.h"
#include "Cofferly/OCIMediaTypes.h"
#include "Cofferly/Registry/OCIRegistryClient.h"

#include "app/base/Json.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/LoopbackRegistry.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"
#include "support/registry/OCILayoutBuilder.h"
#include "support/registry/PushLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Cofferly {
namespace {

using pallinor::Json;
using pallinor::RealCLIProcessRunner;
using pallinor::test::OCILayoutBuilder;

// The arm64 value also carries the variant v8, which the skopeo run below has to name as well.
const OCIPlatform amd64 = OCIPlatform::parse("linux/amd64");
const OCIPlatform arm64 = OCIPlatform::parse("linux/arm64/v8");

// Every descriptor of a manifest's configuration and layers reads back with its size and digest checked.
void fetchEveryBlob(OCIRegistryClient& client, const std::string& name, const OCIManifest& manifest) {
    // The last argument caps the bytes accepted: 1 MiB for a configuration here, 64 MiB for a
    // layer below. A blob whose descriptor is over its cap makes fetchData throw.
    EXPECT_EQ(client.fetchData(name, manifest.config, 1 << 20).size(), static_cast<std::size_t>(manifest.config.size));
    for (const OCIDescriptor& layer : manifest.layers) {
        EXPECT_EQ(client.fetchData(name, layer, 64 << 20).size(), static_cast<std::size_t>(layer.size));
    }
}

// A layout with one image per platform and BuildKit's attestation entry beside the first, tagged "1".
OCIDescriptor writeTwoPlatformLayout(OCILayoutBuilder& layout) {
    // Built from the bottom up, because each level embeds the descriptors of the one below: layer
    // and configuration, then manifest, then index. The entries keep the order amd64, arm64,
    // attestation.
    std::vector<OCIDescriptor> entries;
    for (const OCIPlatform& platform : {amd64, arm64}) {
        // The platform's text goes into the layer, so the two images get different layer digests
        // and cannot be mistaken for each other.
        const OCIDescriptor layer =
            layout.addLayer({{"etc/platform", platform.text()}, {"bin/hello", "#!/bin/sh\necho hi\n"}}, true);
        const OCIDescriptor config = layout.addConfig(platform, "2026-12-01T10:00:00Z");
        entries.push_back(OCILayoutBuilder::forPlatform(layout.addManifest(config, {layer}), platform));
    }
    const OCIDescriptor statement =
        layout.addBlob(R"({"_type":"https://in-toto.io/Statement/v0.1"})", "application/vnd.in-toto+json");
    // The platform unknown/unknown keeps this entry from matching a search for amd64 or arm64.
    const OCIDescriptor attestation =
        layout.addManifest(layout.addConfig(OCIPlatform{"unknown", "unknown"}), {statement});
    // Tied to entries[0], the amd64 manifest, so the loop above must have run first.
    entries.push_back(OCILayoutBuilder::asAttestation(attestation, entries[0]));
    const OCIDescriptor index = layout.addIndex(entries);
    layout.tag(index, "1");
    return index;
}

// Pushes the layout, then walks it from the top as a client would: tag to index, index to the
// manifest of a platform, manifest to its blobs. The descriptor returned by the layout builder is
// the reference for digest and size.
TEST(RegistryClientLoopbackTest, ReadsATwoPlatformIndexPushedFromALayout) {
    pallinor::test::LoopbackRegistry registry;
    pallinor::test::TemporaryDirectory folder;
    OCILayoutBuilder layout(folder.path());
    const OCIDescriptor pushed = writeTwoPlatformLayout(layout);
    const std::string name = "pallinor/multi";
    pallinor::test::pushLayout(layout.root(), registry.host(), name);

    OCIRegistryClient client(registry.host() + "/" + name + ":1", true, std::nullopt);
    const OCIDescriptor resolved = client.resolve(name, "1");
    EXPECT_EQ(resolved.mediaType, OCIMediaTypes::index);
    EXPECT_EQ(resolved.digest, pushed.digest);
    EXPECT_EQ(resolved.size, pushed.size);
    // Resolving by digest instead of by tag must lead to the same index.
    EXPECT_EQ(client.resolve(name, pushed.digest).digest, pushed.digest);

    const auto index = client.fetch<OCIIndex>(name, resolved);
    // Two platforms plus the attestation. The check is fatal because manifests[0] is read further
    // down.
    ASSERT_EQ(index.manifests.size(), 3u);
    for (const OCIPlatform& platform : {amd64, arm64}) {
        const auto entry = std::find_if(index.manifests.begin(), index.manifests.end(),
                                        [&](const OCIDescriptor& item) { return item.platform == platform; });
        // Must come before the dereference of entry below, which would be undefined for the end
        // iterator.
        ASSERT_NE(entry, index.manifests.end()) << platform.text();
        fetchEveryBlob(client, name, client.fetch<OCIManifest>(name, *entry));
    }
    // docker-registry has no referrers interface and no referrers tag here: nothing refers to the image.
    EXPECT_TRUE(
        client.referrers(name, index.manifests[0].digest, "application/vnd.zivod.container.machine.config.v1+json")
            .manifests.empty());
    // A tag the registry lacks has to surface as notFound. A call that returns normally reaches
    // ADD_FAILURE, which records the failure without throwing.
    try {
        client.resolve(name, "absent");
        ADD_FAILURE() << "resolved a tag that was never pushed";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_TRUE(error.isCode(ContainerRuntimeError::Code::notFound)) << error.description();
    }
}

// Uses skopeo as an independent reader, so a mistake shared by the layout builder and this
// project's client would still show.
TEST(RegistryClientLoopbackTest, SkopeoReadsTheLayoutTheBuilderWrote) {
    pallinor::test::TemporaryDirectory folder;
    OCILayoutBuilder layout(folder.path() / "layout");
    const OCIDescriptor index = writeTwoPlatformLayout(layout);
    const OCIDescriptor layer = layout.addLayer({{"hello.txt", "hello"}}, false);
    // A plain manifest under its own tag lets skopeo inspect it without choosing a platform, so
    // the result does not depend on the machine running the test.
    const OCIDescriptor single = layout.addManifest(layout.addConfig(amd64), {layer});
    layout.tag(single, "single");

    RealCLIProcessRunner runner;
    // The exit code is checked with EXPECT because the fatal ASSERT macros need a function
    // returning void, and this lambda returns the output.
    const auto inspect = [&](const std::vector<std::string>& arguments) {
        const pallinor::CLICommandResult result =
            runner.run("/usr/bin/skopeo", arguments, std::nullopt, std::nullopt, 60.0);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return result.stdout;
    };
    const Json details = pallinor::parseJson(inspect({"inspect", "oci:" + layout.root().string() + ":single"}));
    EXPECT_EQ(details["Digest"], single.digest);
    EXPECT_EQ(details["Architecture"], "amd64");
    EXPECT_EQ(details["Layers"], Json::array({layer.digest}));
    // With --raw skopeo prints the stored bytes unchanged, so hashing them must give the index
    // digest. Reformatted JSON would hash differently.
    const std::string raw = inspect({"inspect", "--raw", "oci:" + layout.root().string() + ":1"});
    EXPECT_EQ(contentDigest(raw), index.digest);
    // The override options are global to skopeo and go before the subcommand. They make it pick
    // the arm64 entry of the index whatever the host's architecture is.
    const Json arm = pallinor::parseJson(inspect(
        {"--override-arch", "arm64", "--override-variant", "v8", "inspect", "oci:" + layout.root().string() + ":1"}));
    EXPECT_EQ(arm["Architecture"], "arm64");
}

class RegistryClientRealDockerTest : public pallinor::test::DockerPeerTest {};

// The engine chooses the manifest format here, so the client meets content that the project's own
// builder did not write. An image called busybox:local must already be in the engine.
TEST_F(RegistryClientRealDockerTest, ReadsTheDockerManifestThatTheEnginePushed) {
    pallinor::test::LoopbackRegistry registry;
    // The random suffix keeps the tag that this test adds to the engine apart from those of other
    // runs.
    const std::string name = "pallinor/busybox-" + pallinor::test::randomNameSuffix();
    const std::string image = registry.host() + "/" + name + ":local";
    RealCLIProcessRunner runner;
    const auto docker = [&](const std::vector<std::string>& arguments) {
        const pallinor::CLICommandResult result =
            runner.run(pallinor::test::dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
    };
    // The registry host in the new tag tells the engine where to push. Removing that tag
    // afterwards leaves busybox:local in place, and the client reads the registry's copy, not the
    // engine's.
    docker({"tag", "busybox:local", image});
    docker({"push", image});
    docker({"rmi", image});

    OCIRegistryClient client(image, true, std::nullopt);
    const OCIDescriptor resolved = client.resolve(name, "local");
    // The media type is Docker's own, yet the manifest is read as an OCIManifest below: both
    // formats keep the configuration and layers under the same field names.
    EXPECT_EQ(resolved.mediaType, OCIMediaTypes::dockerManifest);
    const auto manifest = client.fetch<OCIManifest>(name, resolved);
    ASSERT_EQ(manifest.layers.size(), 1u);
    fetchEveryBlob(client, name, manifest);
    // The digest learned from the tag must lead back to the same manifest, here compared by size.
    const OCIDescriptor byDigest = client.resolve(name, resolved.digest);
    EXPECT_EQ(byDigest.size, resolved.size);
}

} // namespace
} // namespace Cofferly
