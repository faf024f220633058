// The Docker run form's run through the state against the real engine: the container created and started from
// the body as sent, revealed as the one selected row, the cidfile, and the failure alert.
#include "RealDockerStateTest.h"

#include "app/base/Json.h"
#include "app/docker/DockerContainerCreateBody.h"
#include "app/docker/DockerRunOptions.h"
#include "support/FakeAWSCommand.h"
#include "support/LoopbackRegistry.h"
#include "support/PrintedText.h"

#include <gmock/gmock.h>

#include <algorithm>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace pallinor::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AppStateRealDockerRunTest : public RealDockerStateTest {
protected:
    // Makes the request body from the form's options and adds the image, which is set here and not
    // by the options. Serializing gives an optional that is dereferenced unchecked, so the options
    // passed must be serializable.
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
    // The message is read only when the assertion fails, which is when an error is present.
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    // Looked up by name at the engine, so the full identifier used below does not come from the
    // state being tested.
    const std::string id = inspect(name("shell"), "{{.Id}}");
    EXPECT_EQ(inspect(id, "{{.State.Running}}"), "true");
    EXPECT_THAT(inspect(id, "{{json .Config.Env}}"), HasSubstr("\"KEY=value\""));
    std::ifstream written(cidfile);
    // The file must hold the full identifier and nothing else, not even a closing newline.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), id);
    // Rows carry the short identifier, the first 12 characters of the engine's.
    EXPECT_THAT(state->selectedContainerIDs(), ElementsAre(id.substr(0, 12)));
    EXPECT_EQ(state->selectedMenu(), SidebarItem::containers);
    EXPECT_FALSE(state->showImageRunPanel());
    EXPECT_FALSE(state->isBatchActionRunning());
}

TEST_F(AppStateRealDockerRunTest, ACidfileInAMissingFolderIsLoggedAndTheRunStillSucceeds) {
    const auto state = makeState();
    // The folder is deliberately not created, so writing the cidfile fails although the container
    // itself can run.
    const std::string cidfile = (folder.path() / "missing" / "run.cid").string();
    QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("cmd"), DockerSocket::PullPolicy::never,
                                             bodyOf(DockerRunOptions(), "pallinor-test:cmd"), cidfile, std::nullopt));
    EXPECT_FALSE(state->activeError());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST_F(AppStateRealDockerRunTest, TheEnginesWarningsAboutDroppedSettingsAreLogged) {
    const auto state = makeState();
    DockerRunOptions options;
    options.blkioWeightEnabled = true;
    options.blkioWeightValue = "300";
    // The run is awaited inside the capture, so that the warning logged from the engine's reply
    // lands in the text.
    const std::string text = printedDuring([&] {
        QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("weighted"), DockerSocket::PullPolicy::never,
                                                 bodyOf(options, "pallinor-test:cmd"), std::nullopt, std::nullopt));
    });
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    // The engine takes the body, drops the weight and tells so only in its reply.
    EXPECT_EQ(inspect(name("weighted"), "{{.HostConfig.BlkioWeight}}"), "0");
    // The sentence after the prefix is the engine's own, so the test depends on a host where the
    // engine cannot apply block I/O weights.
    EXPECT_THAT(text, HasSubstr("[AppState] Docker warning: Your kernel does not support Block I/O weight or the "
                                "cgroup is not mounted. Weight discarded."));
}

TEST_F(AppStateRealDockerRunTest, AnEngineRefusalRaisesRunContainerFailed) {
    const auto state = makeState();
    const std::string body = bodyOf(DockerRunOptions(), "pallinor-test:cmd");
    // The first run takes the name. The second sends the same request, and the engine refuses it
    // because a container name can be used only once.
    QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("twice"), DockerSocket::PullPolicy::never, body,
                                             std::nullopt, std::nullopt));
    ASSERT_FALSE(state->activeError());
    QCoro::waitFor(state->runDockerContainer("pallinor-test:cmd", name("twice"), DockerSocket::PullPolicy::never, body,
                                             std::nullopt, std::nullopt));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Run Container Failed");
    EXPECT_THAT(state->activeError()->message, HasSubstr("is already in use"));
    // The busy flag must be cleared after a failure as well.
    EXPECT_FALSE(state->isBatchActionRunning());
}

// The credential proxy on, with a profile whose keys the fake `aws` hands out (the real one would reach STS for
// the identity). The containers run on the host's network with the host's /usr, so the real AWS command line in
// them reaches the grant's server on loopback.
class AppStateRealDockerAWSRunTest : public AppStateRealDockerRunTest {
protected:
    // The fake answers the version, identity and credential calls; each test makes its state
    // afterwards, with the defaults below in place.
    void SetUp() override {
        AppStateRealDockerRunTest::SetUp();
        aws.reply({"--version"}, "aws-cli/2.15.0 Python/3.11.6 Linux/6.1 exe/x86_64\n");
        aws.reply({"sts", "get-caller-identity"},
                  R"({"UserId":"U","Account":"123456789012","Arn":"arn:aws:iam::123456789012:user/dev"})");
        aws.reply({"configure", "export-credentials"},
                  credentialProcessOutput("ASIARUNEXAMPLE", "run/secret", "token", "2031-01-01T00:00:00Z"));
        std::filesystem::create_directories(folder.path() / "home" / ".aws");
        // This region returns as AWS_REGION and AWS_DEFAULT_REGION in the container.
        writeFile(folder.path() / "home" / ".aws" / "config", "[profile dev]\nregion = eu-west-1\n");
        defaults->setBool("awsCredentialProxyEnabled", true);
        // With this mode and the path below, the credentials come from the fake command; its key
        // values are what the container is later expected to print.
        defaults->setString("awsResolverMode", "cli");
        defaults->setString("awsCLIBinaryPath", aws.path());
    }

    // The form's body for a shell waiting on its standard input, with the grant's arguments applied.
    static std::string bodyWithGrant(const AWSPreparedLaunch& launch) {
        DockerRunOptions options;
        options.entrypointEnabled = true;
        options.entrypointValue = "/bin/sh";
        options.interactiveEnabled = true;
        options.envEnabled = true;
        options.envValues = {"OWN=1"};
        options.networkEnabled = true;
        options.networkValue = "host";
        options.volumeEnabled = true;
        // The busybox image lacks the libraries that the host's aws needs. Mounting the host's
        // folders at /lib and /lib64 too puts the loader and libraries where its programs look for
        // them, all read-only.
        options.volumeValues = {"/usr:/usr:ro", "/usr/lib:/lib:ro", "/usr/lib64:/lib64:ro"};
        Json body = options.makeContainerCreateBody();
        body["Image"] = "busybox:local";
        // Applied last, onto the finished body, so the grant's variables land after OWN=1, the
        // order the first test checks.
        applyAWSLaunchArguments(launch.arguments, body);
        return *serializeContainerCreateBody(body);
    }

    // Prepares a launch for the profile dev. The grant's server listens from here on, before a
    // container exists, so a run that fails later has to end it.
    static std::optional<AWSPreparedLaunch> grant(AppState& state) {
        return QCoro::waitFor(state.prepareAWSCredentialProxyLaunch(AWSContainerLaunchOptions{true, "dev", ""}));
    }

    FakeAWSCommand aws;
};

TEST_F(AppStateRealDockerAWSRunTest, TheContainerReachesItsServerWhichEndsWithTheContainer) {
    const auto state = makeState();
    const std::optional<AWSPreparedLaunch> launch = grant(*state);
    ASSERT_TRUE(launch);
    // A copy: the manager drops its record when the container is deleted, while the token
    // directory and port are still needed for the checks.
    const AWSCredentialProxyRecord record = state->awsProxyManager().records().at(0);
    // The launch is passed along although the body already contains its arguments, so the state
    // knows which grant belongs to this container.
    QCoro::waitFor(state->runDockerContainer("busybox:local", name("aws"), DockerSocket::PullPolicy::never,
                                             bodyWithGrant(*launch), std::nullopt, launch));
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    const std::string id = inspect(name("aws"), "{{.Id}}");

    // The body's own variables, then the grant's five; the engine adds the image's after them.
    const Json environment = parseJson(inspect(id, "{{json .Config.Env}}"));
    const auto own = std::find(environment.begin(), environment.end(), "OWN=1");
    // Guards the range below, which reads six entries from OWN=1 on. If the variable is missing,
    // find returns the end, the distance is 0 and the test stops here.
    ASSERT_GE(std::distance(own, environment.end()), 6) << environment.dump();
    EXPECT_EQ(Json(std::vector<Json>(own, own + 6)),
              Json({"OWN=1", "AWS_CONFIG_FILE=/run/aws-credential-proxy/config", "AWS_PROFILE=pallinor",
                    "AWS_SDK_LOAD_CONFIG=1", "AWS_REGION=eu-west-1", "AWS_DEFAULT_REGION=eu-west-1"}));
    // The token directory is mounted read-only at the folder that AWS_CONFIG_FILE points into.
    EXPECT_THAT(parseJson(inspect(id, "{{json .HostConfig.Binds}}")),
                Contains(record.tokenDirectory + ":/run/aws-credential-proxy:ro"));
    EXPECT_THAT(parseJson(inspect(id, "{{json .HostConfig.ExtraHosts}}")),
                Contains("host.docker.internal:host-gateway"));

    // HOME is set to a folder without AWS files of its own, so the settings come from the grant's
    // mounted config. Getting the fake's keys back shows the whole way from the container to the
    // server and on to the fake command.
    const CLICommandResult fetched = docker({"exec", "-e", "HOME=/tmp", "-e", "PATH=/usr/bin:/bin", id, "/usr/bin/aws",
                                             "configure", "export-credentials", "--format", "process"});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.stderr;
    EXPECT_EQ(parseJson(fetched.stdout)["AccessKeyId"], "ASIARUNEXAMPLE");
    EXPECT_EQ(parseJson(fetched.stdout)["SecretAccessKey"], "run/secret");

    // Deleted from the Containers page, where the run revealed it.
    ASSERT_THAT(state->selectedContainerIDs(), ElementsAre(id.substr(0, 12)));
    // Deleted through the state rather than the docker command, as the state has to end the server
    // along with the container.
    QCoro::waitFor(state->deleteSelectedContainers());
    ASSERT_FALSE(state->activeError()) << state->activeError()->message;
    EXPECT_TRUE(state->awsProxyManager().records().empty());
    EXPECT_FALSE(loopbackPortAnswers(record.port));
}

TEST_F(AppStateRealDockerAWSRunTest, ARunFailingAfterTheGrantLeavesNoServerListening) {
    const auto state = makeState();
    // Created but not started, which is enough to occupy the name that the run below asks for.
    ASSERT_EQ(docker({"create", "--name", name("taken"), "busybox:local", "true"}).exitCode, 0);
    const std::optional<AWSPreparedLaunch> launch = grant(*state);
    ASSERT_TRUE(launch);
    // Kept as a plain number because the record is gone by the time the port is tried again.
    const int port = state->awsProxyManager().records().at(0).port;
    // Proves the server was listening, so the silent port at the end means it was stopped, not
    // that it never started.
    ASSERT_TRUE(loopbackPortAnswers(port));
    // The engine refuses the taken name, so no container exists whose deletion could end the
    // server; the failed run itself must do it.
    QCoro::waitFor(state->runDockerContainer("busybox:local", name("taken"), DockerSocket::PullPolicy::never,
                                             bodyWithGrant(*launch), std::nullopt, launch));
    ASSERT_TRUE(state->activeError());
    EXPECT_EQ(state->activeError()->title, "Run Container Failed");
    EXPECT_TRUE(state->awsProxyManager().records().empty());
    EXPECT_FALSE(loopbackPortAnswers(port));
}

} // namespace
} // namespace pallinor::test
