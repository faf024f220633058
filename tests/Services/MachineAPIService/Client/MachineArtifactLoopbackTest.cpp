// The machine artifact lookup against Debian's docker-registry on loopback: an image and its artifact pushed from
// a layout, found through the referrers tag (this registry has no referrers interface), and the Docker manifest
// of busybox pushed by the real engine, which gives nothing.
#include "MachineArtifactRegistry.h"

#include "Services/MachineAPIService/Client/MachineClient.h"

#include "Cofferly/OCIMediaTypes.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/LoopbackRegistry.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"
#include "support/registry/OCILayoutBuilder.h"
#include "support/registry/PushLayout.h"

#include <gtest/gtest.h>

namespace MachineAPIClient::test {
namespace {

using Cofferly::OCIDescriptor;
using Cofferly::OCIPlatform;
using Cofferly::RequestScheme;
using pallinor::test::OCILayoutBuilder;


// One pushLayout carries two tags: "1", an index that lists the image, and a second tag whose
// index lists the artifact. The lookup has to cross from the first to the second by the digest of
// the image's manifest.
TEST(MachineArtifactLoopbackTest, FindsTheArtifactPushedBesideItsImage) {
    pallinor::test::LoopbackRegistry registry;
    pallinor::test::TemporaryDirectory folder;
    OCILayoutBuilder layout(folder.path());
    // forPlatform puts linux/amd64 on the descriptor, because the index entry is where the lookup
    // tells one platform's manifest from another.
    const OCIDescriptor image = OCILayoutBuilder::forPlatform(
        layout.addManifest(layout.addConfig(amd64), {layout.addLayer({{"etc/os-release", "ID=machine\n"}}, true)}),
        amd64);
    layout.tag(layout.addIndex({image}), "1");

    OCIDescriptor artifact = layout.addManifest(
        layout.addBlob("{}", configType),
        {layout.addBlob(R"({"shell":"/bin/bash"})", configType),
         layout.addBlob("#!/bin/sh\nuseradd dev\n", std::string(MachineResources::setupScriptMediaType))},
        {.subject = image});
    // Set before addIndex takes the descriptor, so that the entry in the index names the
    // artifact's type.
    artifact.artifactType = configType;
    // The digest reads "sha256:" and then hex digits; substr(7) drops those seven characters, so
    // sha256:ab12 gives the tag sha256-ab12. A tag may hold no colon, which is why a dash takes
    // its place.
    layout.tag(layout.addIndex({artifact}), "sha256-" + image.digest.substr(7));

    const std::string name = "pallinor/machine-" + pallinor::test::randomNameSuffix();
    pallinor::test::pushLayout(layout.root(), registry.host(), name);
    EXPECT_EQ(MachineClient::fetchMachineArtifact(registry.host() + "/" + name + ":1", amd64, RequestScheme::http),
              (MachineResources{.shell = "/bin/bash", .setupScript = "#!/bin/sh\nuseradd dev\n"}));
}

class MachineArtifactRealDockerTest : public pallinor::test::DockerPeerTest {};

TEST_F(MachineArtifactRealDockerTest, ADockerManifestGivesNoResources) {
    pallinor::test::LoopbackRegistry registry;
    const std::string name = "pallinor/busybox-" + pallinor::test::randomNameSuffix();
    const std::string image = registry.host() + "/" + name + ":local";
    pallinor::RealCLIProcessRunner runner;
    // The order matters: the push needs the name that tag gives, and rmi drops that name from the
    // engine once the registry has the image, while busybox:local stays for the next run.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"tag", "busybox:local", image}, {"push", image}, {"rmi", image}}) {
        const pallinor::CLICommandResult result =
            runner.run(pallinor::test::dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
        ASSERT_EQ(result.exitCode, 0) << result.stderr;
    }
    EXPECT_EQ(MachineClient::fetchMachineArtifact(image, amd64, RequestScheme::http), std::nullopt);
}

} // namespace
} // namespace MachineAPIClient::test
