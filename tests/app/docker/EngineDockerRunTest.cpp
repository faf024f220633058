// The container-create bodies of the run form against the real engine: what `docker inspect` reads back.
#include "app/docker/RealDockerFixture.h"

#include "app/docker/DockerContainerCreateBody.h"
#include "app/docker/DockerRunOptions.h"
#include "app/docker/DockerSocketError.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each check goes the whole way from form options through the create body and a real run to the
// JSON that `docker inspect` prints. Containers are named with name(part), so the fixture's prefix
// filter finds them at teardown. A part may be used once per test, unless a name clash is what the
// test wants.
class EngineDockerRunTest : public RealDockerTest {
protected:
    // Creates and starts a container of `image` from the options; `docker inspect` of it.
    Json runAndInspect(const DockerRunOptions& options, const std::string& part,
                       const std::string& image = "pallinor-test:cmd") {
        Json body = options.makeContainerCreateBody(log_.logger());
        body["Image"] = image;
        // With the never policy a missing image makes the run throw instead of fetching anything
        // from a registry.
        const std::string id =
            socket_
                ->runContainer(image, name(part), DockerSocket::PullPolicy::never, *serializeContainerCreateBody(body))
                .id;
        // Reads back through the docker command rather than socket_, so the client's own parsing
        // cannot hide a mistake in what it sent.
        const CLICommandResult inspected = docker({"inspect", id});
        EXPECT_EQ(inspected.exitCode, 0) << inspected.stderr;
        // `docker inspect` prints an array with one element per argument, so the single container
        // is element 0.
        return parseJson(inspected.stdout).at(0);
    }

    // Turns a refused run into its message. A run that succeeds gives "no failure", which then
    // shows up in the matcher's output. Exceptions of other types pass through and fail the test.
    std::string failureOf(const DockerRunOptions& options, const std::string& part) {
        try {
            runAndInspect(options, part);
        } catch (const DockerSocketError& error) {
            return error.what();
        }
        return "no failure";
    }
};

TEST_F(EngineDockerRunTest, EveryConversionKindReachesTheEngine) {
    test::TemporaryDirectory folder;
    // The file holds a comment line and a label whose key is also set in labelValues below, to
    // show which source wins.
    std::ofstream(folder.path() / "labels") << "# from the file\nrole=file\n";
    DockerRunOptions o;
    o.cpusEnabled = true;
    o.cpusValue = "1.5";
    o.memoryEnabled = true;
    o.memoryValue = "512m";
    o.publishEnabled = true;
    o.publishValues = {"127.0.0.1:18080:80", "9090/udp"};
    o.tmpfsEnabled = true;
    o.tmpfsValues = {"/run:rw,size=64m"};
    o.ulimitEnabled = true;
    o.ulimitValues = {"nofile=1024:2048"};
    o.restartEnabled = true;
    o.restartValue = "on-failure:3";
    o.logDriverEnabled = true;
    o.logDriverValue = "json-file";
    o.logOptEnabled = true;
    o.logOptValues = {"max-size=10m"};
    o.healthCmdEnabled = true;
    o.healthCmdValue = "true";
    o.healthIntervalEnabled = true;
    o.healthIntervalValue = "30s";
    o.healthTimeoutEnabled = true;
    o.healthTimeoutValue = "1.5m";
    o.healthStartIntervalEnabled = true;
    o.healthStartIntervalValue = "5s";
    o.healthRetriesEnabled = true;
    o.healthRetriesValue = "3";
    o.labelEnabled = true;
    o.labelValues = {"role=row", "tier=web"};
    o.labelFileEnabled = true;
    o.labelFileValues = {(folder.path() / "labels").string()};
    o.selectedEnvironmentVariables = {{"A", "1", false}};
    o.envEnabled = true;
    o.envValues = {"A=2", "B=x"};
    o.stopTimeoutEnabled = true;
    o.stopTimeoutValue = "7";
    o.entrypointEnabled = true;
    // The entrypoint exits with 0 at once. Inspect still works on an exited container, and an
    // on-failure policy does not restart it.
    o.entrypointValue = "/bin/true";
    o.networkEnabled = true;
    o.networkValue = "none";

    const Json inspected = runAndInspect(o, "kinds");
    const Json& host = inspected["HostConfig"];
    // 1.5 CPUs times 1,000,000,000 nano-CPUs each; the memory below is 512 * 1024 * 1024 bytes.
    EXPECT_EQ(host["NanoCpus"], 1'500'000'000);
    EXPECT_EQ(host["Memory"], 536870912);
    // A port without a protocol becomes tcp. The second binding gave no host part, so its address
    // and port stay empty.
    EXPECT_EQ(host["PortBindings"]["80/tcp"], Json::parse(R"([{"HostIp":"127.0.0.1","HostPort":"18080"}])"));
    EXPECT_EQ(host["PortBindings"]["9090/udp"], Json::parse(R"([{"HostIp":"","HostPort":""}])"));
    EXPECT_EQ(host["Tmpfs"], Json::parse(R"({"/run":"rw,size=64m"})"));
    EXPECT_EQ(host["Ulimits"], Json::parse(R"([{"Name":"nofile","Hard":2048,"Soft":1024}])"));
    EXPECT_EQ(host["RestartPolicy"], Json::parse(R"({"Name":"on-failure","MaximumRetryCount":3})"));
    EXPECT_EQ(host["LogConfig"], Json::parse(R"({"Type":"json-file","Config":{"max-size":"10m"}})"));
    EXPECT_EQ(host["NetworkMode"], "none");
    const Json& config = inspected["Config"];
    // The engine API the client speaks (1.40) never stores a start interval.
    EXPECT_EQ(config["Healthcheck"], Json::parse(R"({"Test":["CMD-SHELL","true"],"Interval":30000000000,
                                                      "Timeout":90000000000,"Retries":3})"));
    // The file's role=file replaces the row's role=row, tier=web is kept, and the comment line
    // gives no label.
    EXPECT_EQ(config["Labels"], Json::parse(R"({"role":"file","tier":"web"})"));
    // Selected variables come before typed ones, and both values of A are kept in that order. Only
    // the first positions are checked because the image's own variables may follow.
    EXPECT_EQ(config["Env"][0], "A=1");
    EXPECT_EQ(config["Env"][1], "A=2");
    EXPECT_EQ(config["Env"][2], "B=x");
    EXPECT_EQ(config["StopTimeout"], 7);
    EXPECT_EQ(config["Entrypoint"], Json::array({"/bin/true"}));
}

TEST_F(EngineDockerRunTest, EndpointWithFixedAddressAliasAndMAC) {
    const std::string network = name("subnet");
    DockerNetworkCreateOptions create;
    create.name = network;
    create.subnets = {"10.213.7.0/24"};
    socket_->createNetwork(create);
    createdNetworks_.push_back(network);

    DockerRunOptions o;
    o.networkEnabled = true;
    o.networkValue = network;
    o.ipEnabled = true;
    o.ipValue = "10.213.7.9";
    o.networkAliasEnabled = true;
    o.networkAliasValues = {"web-alias"};
    o.macAddressEnabled = true;
    o.macAddressValue = "0242ac110002";
    const Json inspected = runAndInspect(o, "endpoint");
    const Json& endpoint = inspected["NetworkSettings"]["Networks"][network];
    EXPECT_EQ(endpoint["IPAMConfig"]["IPv4Address"], "10.213.7.9");
    // The engine may add aliases of its own, so the list is searched rather than compared whole.
    EXPECT_THAT(endpoint["Aliases"].dump(), HasSubstr("\"web-alias\""));
    // Twelve bare hex digits were given; they come back in upper case as six pairs joined by
    // colons.
    EXPECT_EQ(inspected["Config"]["MacAddress"], "02:42:AC:11:00:02");
}

TEST_F(EngineDockerRunTest, RefusalsCarryTheEnginesText) {
    DockerRunOptions tiny;
    tiny.memoryEnabled = true;
    // 1k is 1024 bytes, far below the engine's minimum.
    tiny.memoryValue = "1k";
    EXPECT_THAT(failureOf(tiny, "tiny"), HasSubstr("Minimum memory limit allowed is 6MB"));

    DockerRunOptions bareVolume;
    bareVolume.volumeEnabled = true;
    // With no container path given, the bare name is read as the mount path, and it has no leading
    // slash.
    bareVolume.volumeValues = {"somevolume"};
    EXPECT_THAT(failureOf(bareVolume, "volume"), HasSubstr("must be absolute"));

    DockerRunOptions plain;
    // The first run takes the name, so the same options under the same part now meet a conflict.
    runAndInspect(plain, "taken");
    EXPECT_THAT(failureOf(plain, "taken"), StartsWith("Docker API error (409)"));
}

} // namespace
} // namespace pallinor
