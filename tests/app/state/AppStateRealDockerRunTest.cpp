// The Docker run form's run through the state against the real engine: the container created and started from
// the body as sent, revealed as the one selected row, the cidfile, and the failure alert.
#include "RealDockerStateTest.h"

#include "app/base/Json.h"
#include "app/docker/DockerContainerCreateBody.h"
#include "app/docker/DockerRunOptions.h"

#include <gmock/gmock.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AppStateRealDockerRunTest : public RealDockerStateTest {
protected:
    static std::string bodyOf(const DockerRunOptions& options, const std::string& image) {
        Json body = options.makeContainerCreateBody();
        body["Image"] = image;
        return *serializeContainerCreateBody(body);
    }
};

TEST_F(AppStateRealDockerRunTest, RunsRevealsTheContainerAndWritesTheCidfile) {
    const auto state = makeState();
    state->setShowImageRunPanel(true);
    DockerRunOptions options;
    options.entrypointEnabled = true;
    options.entrypointValue = "/bin/sh";
    options.interactiveEnabled = true; // sh waits on its open standard input
    options.envEnabled = true;
    options.envValues = {"KEY=value"};
    const std::string cidfile = (folder.path() / "run.cid").string();
    QCoro::waitFor(state->runDockerContainer("busybox:local", name("shell"), DockerSocket::PullPolicy::missing,
                                             bodyOf(options, "busybox:local"), cidfile, std::nullopt));
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    const std::string id = inspect(name("shell"), "{{.Id}}");
    EXPECT_EQ(inspect(id, "{{.State.Running}}"), "true");
    EXPECT_THAT(inspect(id, "{{json .Config.Env}}"), HasSubstr("\"KEY=value\""));
    std::ifstream written(cidfile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), id);
    EXPECT_THAT(state->selectedContainerIDs(), ElementsAre(id.substr(0, 12)));
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_FALSE(state->showImageRunPanel());
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateRealDockerRunTest, ACidfileInAMissingFolderIsLoggedAndTheRunStillSucceeds) {
    const auto state = makeState();
    const std::string cidfile = (folder.path() / "missing" / "run.cid").string();
    QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("cmd"), DockerSocket::PullPolicy::never,
                                             bodyOf(DockerRunOptions(), "pallinor-test:cmd"), cidfile, std::nullopt));
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST_F(AppStateRealDockerRunTest, AnEngineRefusalRaisesRunContainerFailed) {
    const auto state = makeState();
    const std::string body = bodyOf(DockerRunOptions(), "pallinor-test:cmd");
    QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("twice"), DockerSocket::PullPolicy::never, body,
                                             std::nullopt, std::nullopt));
    ASSERT_FALSE(state->activeError());
    QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("twice"), DockerSocket::PullPolicy::never, body,
                                             std::nullopt, std::nullopt));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Run Container Failed");
    EXPECT_THAT(state->activeError()->message, HasSubstr("is already in use"));
    EXPECT_FALSE(state->isBatchActionRunning());
}

} // namespace
} // namespace pallinor::test
