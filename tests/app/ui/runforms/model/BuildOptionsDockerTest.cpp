// The Docker build sheet's options on the real engine: padded entries and blank rows, tidied by makeOptions,
// build and tag as typed without the padding; a blank row passed on would fail the build.
#include "app/docker/DockerSocket.h"
#include "app/ui/runforms/model/BuildValidation.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace pallinor::test {
namespace {

using ::testing::HasSubstr;

class BuildOptionsDockerTest : public DockerPeerTest {};

TEST_F(BuildOptionsDockerTest, PaddedTagsAndBlankRowsBuildAsTyped) {
    TemporaryDirectory context;
    writeFile(context.path() / "Dockerfile", "FROM busybox:local\nARG GREETING\nRUN echo \"greeting=[$GREETING]\"\n");
    const std::string tag = "pallinor-build-options-" + randomNameSuffix() + ":1";
    DockerBuildValidation::BuildInputs inputs;
    inputs.dockerfilePath = " " + (context.path() / "Dockerfile").string() + "\t";
    inputs.contextDirectoryPath = "  " + context.path().string() + " ";
    inputs.tags = {"  " + tag + " ", "", " "};
    inputs.buildArgs = {" GREETING=hello ", "\t"};
    inputs.labels = {""};
    inputs.target = " ";
    inputs.networkMode = " none ";
    const DockerBuildOptions options = DockerBuildValidation::makeOptions(inputs);
    DockerSocket socket("unix://" + dockerSocket());
    ChunkStream stream = socket.streamBuildImage(options);
    std::string output;
    while (std::optional<std::string> chunk = stream.next()) {
        output += *chunk;
    }
    EXPECT_THAT(output, HasSubstr("greeting=[hello]"));
    EXPECT_THAT(output, HasSubstr("Successfully tagged " + tag));
    const std::vector<ImageRow> images = socket.fetchImages();
    EXPECT_TRUE(std::ranges::any_of(images, [&](const ImageRow& image) { return image.name == tag; }));
    socket.deleteImage(tag, true);
}

} // namespace
} // namespace pallinor::test
