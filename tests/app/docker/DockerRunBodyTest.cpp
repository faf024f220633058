/*
 * Checks how a set of docker run options turns into the JSON body of a container create request.
 * The fixture holds one options object and a captured log; its tests switch options on, call
 * body() and compare the whole JSON or single keys. The body is built again on each call, so a
 * test can change an option between two calls and see what the change does. The last tests start
 * from finished bodies instead and cover the copy meant for the log, the serialized text and the
 * arguments added for an AWS launch.
 */
#include "app/docker/DockerContainerCreateBody.h"
#include "app/docker/DockerRunOptionTable.h"
#include "app/docker/DockerRunOptions.h"

#include "support/CapturedLog.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <fstream>

namespace pallinor {
namespace {

using ::testing::ElementsAre;

// Compared by equality, so one extra or missing key at any depth fails the test. Json::object() is
// spelled out because the key has to hold an empty object.
const Json emptyBody = {{"Tty", false}, {"OpenStdin", false}, {"StdinOnce", false}, {"HostConfig", Json::object()}};

class DockerRunBodyTest : public ::testing::Test {
protected:
    Json body() { return options.makeContainerCreateBody(log.logger()); }

    // GoogleTest makes a new fixture for each test, so every test starts from default options and
    // an empty set of changes.
    DockerRunOptions options;
    test::CapturedLog log;
};

TEST_F(DockerRunBodyTest, DefaultsAndBlankListsGiveOnlyTheAlwaysPresentKeys) {
    EXPECT_EQ(body(), emptyBody);
    // Every option switched on with blank values adds nothing but its flags.
    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        // A flag has no value that could be blank. Being on is its whole setting, so it could
        // change the body here.
        if (option.kind != DockerRunOptionKind::flag) {
            options.*option.enabled = true;
        }
        // Singles get a blank written over them because some have a default, such as "missing" for
        // pull. Lists keep their default entries.
        if (option.kind == DockerRunOptionKind::single) {
            options.*option.value = " ";
        }
    }
    EXPECT_EQ(body(), emptyBody);
}

TEST_F(DockerRunBodyTest, TableMatchesTheFieldsAndCounts) {
    std::size_t flags = 0;
    std::size_t singles = 0;
    for (const DockerRunOptionSpec& option : dockerRunOptionTable()) {
        // The comparison is a bool and adds 0 or 1. Lists are not counted: 97 - 12 - 51 leaves 34
        // of them.
        flags += option.kind == DockerRunOptionKind::flag;
        singles += option.kind == DockerRunOptionKind::single;
        // A row points to a single value exactly when it is a single, and to a list exactly when
        // it is a list. Code that has looked at the kind may then use the matching pointer without
        // a null test.
        EXPECT_EQ(option.value != nullptr, option.kind == DockerRunOptionKind::single) << option.flag;
        EXPECT_EQ(option.values != nullptr, option.kind == DockerRunOptionKind::list) << option.flag;
    }
    // The counts are fixed on purpose: an option added to the table, or given another kind, has to
    // be counted here as well.
    EXPECT_EQ(dockerRunOptionTable().size(), 97u);
    EXPECT_EQ(flags, 12u);
    EXPECT_EQ(singles, 51u);
    EXPECT_TRUE(options.detachEnabled);
    EXPECT_EQ(options.pullValue, "missing");
    EXPECT_EQ(options.restartValue, "no");
    EXPECT_EQ(options.sigProxyValue, "true");
    EXPECT_THAT(options.logOptValues, ElementsAre(""));
}

TEST_F(DockerRunBodyTest, TerminalFlagsAndEntrypoint) {
    options.interactiveEnabled = true;
    // StdinOnce needs interactive without a terminal. Once tty is on too it goes back to false,
    // while OpenStdin stays true.
    EXPECT_EQ(body()["StdinOnce"], true);
    options.ttyEnabled = true;
    EXPECT_EQ(body()["StdinOnce"], false);
    EXPECT_EQ(body()["OpenStdin"], true);
    options.entrypointEnabled = true;
    // Only the outer blanks go. The text is not split at the inner one, so the array has one
    // element and not two.
    options.entrypointValue = " /bin/sh -c ";
    EXPECT_EQ(body()["Entrypoint"], Json::array({"/bin/sh -c"}));
}

TEST_F(DockerRunBodyTest, NetworkEndpointOnlyWithEndpointSettings) {
    options.networkEnabled = true;
    options.networkValue = "mynet";
    // A network by itself sets only NetworkMode. NetworkingConfig appears once there is an
    // endpoint setting, such as an alias or a MAC address.
    EXPECT_EQ(body()["HostConfig"]["NetworkMode"], "mynet");
    EXPECT_FALSE(body().contains("NetworkingConfig"));
    options.networkAliasEnabled = true;
    options.networkAliasValues = {"web", " "};
    EXPECT_EQ(body()["NetworkingConfig"], (Json{{"EndpointsConfig", {{"mynet", {{"Aliases", {"web"}}}}}}}));
    // The alias stays on. With no network chosen, the endpoint settings are filed under "bridge"
    // and NetworkMode is left out.
    options.networkEnabled = false;
    options.macAddressEnabled = true;
    options.macAddressValue = "0242ac110002";
    const Json withoutNetwork = body();
    EXPECT_FALSE(withoutNetwork["HostConfig"].contains("NetworkMode"));
    // The twelve bare digits come out as upper-case pairs with colons, both at the endpoint and at
    // the top level of the body.
    EXPECT_EQ(withoutNetwork["NetworkingConfig"]["EndpointsConfig"]["bridge"]["MacAddress"], "02:42:AC:11:00:02");
    EXPECT_EQ(withoutNetwork["MacAddress"], "02:42:AC:11:00:02");
}

TEST_F(DockerRunBodyTest, PortsExposedOnceAndBoundInRowOrder) {
    options.publishEnabled = true;
    // The first two rows share container port 80/tcp, so their bindings go into one array in row
    // order. "53/udp" names no host port and gets an empty HostPort. "80:" has no container port
    // and is dropped.
    options.publishValues = {"8080:80", "127.0.0.1:9090:80/tcp", "53/udp", "80:"};
    options.exposeEnabled = true;
    // "80" is the port already published as 80/tcp and "/" holds no port, so neither adds a key.
    options.exposeValues = {"80", "/"};
    const Json result = body();
    EXPECT_EQ(result["ExposedPorts"], (Json{{"80/tcp", Json::object()}, {"53/udp", Json::object()}}));
    EXPECT_EQ(result["HostConfig"]["PortBindings"],
              (Json{{"80/tcp", {{{"HostPort", "8080"}}, {{"HostPort", "9090"}, {"HostIp", "127.0.0.1"}}}},
                    {"53/udp", {{{"HostPort", ""}}}}}));
}

TEST_F(DockerRunBodyTest, LabelsAndEnvironmentInTheirOrder) {
    test::TemporaryDirectory folder;
    std::ofstream(folder.path() / "labels") << "a=2\n";
    std::ofstream(folder.path() / "env") << "A=3\n";
    options.labelEnabled = true;
    options.labelValues = {"a=1", "b=1"};
    options.labelFileEnabled = true;
    // The file is applied after the rows, so its a=2 replaces a=1. The missing file costs one log
    // line and does not stop the rest.
    options.labelFileValues = {(folder.path() / "labels").string(), (folder.path() / "missing").string()};
    // Env is a list, not a map: A stays in it three times, first from here, then from the env
    // rows, then from the file. The entry with the blank key is dropped.
    options.selectedEnvironmentVariables = {{"A", "1", false}, {" ", "x", false}};
    options.envEnabled = true;
    options.envValues = {"A=2", " BARE "};
    options.envFileEnabled = true;
    options.envFileValues = {(folder.path() / "env").string()};
    const Json result = body();
    EXPECT_EQ(result["Labels"], (Json{{"a", "2"}, {"b", "1"}}));
    EXPECT_EQ(result["Env"], Json::array({"A=1", "A=2", "BARE", "A=3"}));
    // Flushed first so that lines() sees what was logged while the body was built.
    log.logger().flush();
    EXPECT_THAT(log.lines(),
                ElementsAre("[DockerRunOptions] Failed to read file at " + (folder.path() / "missing").string()));
}

TEST_F(DockerRunBodyTest, ResourcesRestartHealthAndLogging) {
    options.gpusEnabled = true;
    options.gpusValue = "all";
    options.cpusEnabled = true;
    options.cpusValue = "1.5";
    options.memoryEnabled = true;
    options.memoryValue = "512m";
    options.memorySwapEnabled = true;
    options.memorySwapValue = "-1";
    options.tmpfsEnabled = true;
    // The later /run row replaces the options of the earlier one, and /cache, which has no colon,
    // gets an empty string.
    options.tmpfsValues = {"/run:rw,size=64m", "/cache", "/run:ro"};
    options.restartEnabled = true;
    options.restartValue = "unless-stopped";
    options.healthIntervalEnabled = true;
    options.healthIntervalValue = "30s";
    options.logOptEnabled = true;
    options.logOptValues = {"max-size=10m"};
    Json result = body();
    EXPECT_EQ(result["HostConfig"]["DeviceRequests"],
              Json::parse(R"([{"Driver":"nvidia","Count":-1,"Capabilities":[["gpu"]]}])"));
    // 1.5 CPUs times 1,000,000,000 gives the NanoCpus, and 512 times 1024 times 1024 gives the
    // 536870912 bytes below.
    EXPECT_EQ(result["HostConfig"]["NanoCpus"], 1'500'000'000);
    EXPECT_EQ(result["HostConfig"]["Memory"], 536870912);
    EXPECT_EQ(result["HostConfig"]["MemorySwap"], -1);
    EXPECT_EQ(result["HostConfig"]["Tmpfs"], (Json{{"/run", "ro"}, {"/cache", ""}}));
    EXPECT_EQ(result["HostConfig"]["RestartPolicy"], (Json{{"Name", "unless-stopped"}}));
    EXPECT_FALSE(result.contains("Healthcheck")) << "no command";
    EXPECT_FALSE(result["HostConfig"].contains("LogConfig")) << "no driver";

    // The interval and the log option set above are still on. They show up now because a health
    // command and a log driver join them.
    options.restartValue = "no";
    options.healthCmdEnabled = true;
    options.healthCmdValue = "curl -f http://localhost/";
    options.logDriverEnabled = true;
    options.logDriverValue = "json-file";
    result = body();
    EXPECT_FALSE(result["HostConfig"].contains("RestartPolicy"));
    EXPECT_EQ(result["Healthcheck"],
              (Json{{"Test", {"CMD-SHELL", "curl -f http://localhost/"}}, {"Interval", 30'000'000'000}}));
    EXPECT_EQ(result["HostConfig"]["LogConfig"], (Json{{"Type", "json-file"}, {"Config", {{"max-size", "10m"}}}}));
    // This wins over the health command and interval that are still on: the result holds NONE and
    // nothing else.
    options.noHealthcheckEnabled = true;
    EXPECT_EQ(body()["Healthcheck"], (Json{{"Test", {"NONE"}}}));
}

TEST_F(DockerRunBodyTest, SwitchingOffKeepsTheValues) {
    options.dnsEnabled = true;
    options.dnsValues = {"1.1.1.1"};
    // Only the switch changes. The list stays in the options, so switching on again brings the
    // address back without typing it again.
    options.dnsEnabled = false;
    EXPECT_EQ(body(), emptyBody);
    options.dnsEnabled = true;
    EXPECT_EQ(body()["HostConfig"]["Dns"], Json::array({"1.1.1.1"}));
}

TEST(DockerRunBodyCopiesTest, SentStrictlyAndLoggedWithoutSecrets) {
    const Json body = {{"Env", {"KEY=value=x", "BARE"}},
                       {"HostConfig", {{"LogConfig", {{"Type", "splunk"}, {"Config", {{"splunk-token", "t0k"}}}}}}}};
    // The text after the first '=' is blanked, so "KEY=value=x" becomes "KEY=", and an entry
    // without '=' stays whole. Log driver settings keep their keys and lose their values.
    EXPECT_EQ(loggedContainerCreateBody(body),
              (Json{{"Env", {"KEY=", "BARE"}},
                    {"HostConfig", {{"LogConfig", {{"Type", "splunk"}, {"Config", {{"splunk-token", ""}}}}}}}}));
    EXPECT_EQ(serializeContainerCreateBody(body), body.dump());
    // 0xFF cannot occur in UTF-8, and a plain dump() throws on it. Here the caller gets nullopt
    // instead.
    EXPECT_EQ(serializeContainerCreateBody(Json{{"Env", {"K=\xFF"}}}), std::nullopt);
}

TEST(DockerRunBodyCopiesTest, AWSGrantFollowsTheBodysOwnEntries) {
    Json body = {{"Env", {"A=1"}}, {"HostConfig", {{"Binds", {"/a:/a"}}}}};
    // The arguments are read as a flag and its value. "--env" and "--volume" append to the lists
    // already in the body, "--other" with its "x" adds nothing, and the last "--env" has no value
    // and is ignored.
    applyAWSLaunchArguments({"--env", "AWS_PROFILE=pallinor", "--other", "x", "--volume", "/t:/run/p:ro", "--env"},
                            body);
    EXPECT_EQ(body,
              (Json{{"Env", {"A=1", "AWS_PROFILE=pallinor"}},
                    {"HostConfig",
                     {{"Binds", {"/a:/a", "/t:/run/p:ro"}}, {"ExtraHosts", {"host.docker.internal:host-gateway"}}}}}));
    Json named = {{"HostConfig", {{"ExtraHosts", {"host.docker.internal:10.0.0.1"}}}}};
    // The host mapping does not depend on the arguments, which are empty here. A mapping the body
    // already has for that host name stays as it is and gets no second entry.
    applyAWSLaunchArguments({}, named);
    EXPECT_EQ(named["HostConfig"]["ExtraHosts"], Json::array({"host.docker.internal:10.0.0.1"}));
    // On another container's network the engine refuses any mapping ("conflicting options: custom host-to-IP
    // mapping and the network mode"): the grant adds none.
    Json sharing = {{"HostConfig", {{"NetworkMode", "container:4f1c2a"}}}};
    applyAWSLaunchArguments({"--env", "AWS_PROFILE=pallinor"}, sharing);
    EXPECT_FALSE(sharing["HostConfig"].contains("ExtraHosts"));
    EXPECT_EQ(sharing["Env"], Json::array({"AWS_PROFILE=pallinor"}));
}

} // namespace
} // namespace pallinor
