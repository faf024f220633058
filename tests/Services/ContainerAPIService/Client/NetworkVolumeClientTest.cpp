// NetworkClient and ClientVolume on the fake API server in process: their failure rows with scripted replies
// (the network list's time-out on the manual clock), lookups and what the requests carry.
#include "APIServerClientTest.h"

#include "Services/ContainerAPIService/Client/ClientVolume.h"
#include "Services/ContainerAPIService/Client/NetworkClient.h"

#include <gtest/gtest.h>

#include <future>

namespace ContainerAPIClient::test {
namespace {

using namespace std::chrono_literals;
using ContainerResource::NetworkConfiguration;
using ContainerResource::VolumeError;

// Builds one network as the service lists it. The role label is present only on a built-in one,
// and the option "of" repeats the name so that a test can tell which entry a lookup picked.
Json network(const std::string& name, bool builtin) {
    Json labels = Json::object();
    if (builtin) {
        labels["div.azeva.ririzurud.resource.role"] = "builtin";
    }
    return {{"configuration",
             {{"name", name},
              {"creationDate", 757382400},
              {"mode", "nat"},
              {"labels", labels},
              {"plugin", "container-network-vmnet"},
              {"options", {{"of", name}}}}},
            {"status", {{"ipv4Subnet", "192.168.70.0/24"}, {"ipv4Gateway", "192.168.70.1"}}}};
}

class NetworkClientTest : public APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        startHost({"api"});
    }
    // Each call gives a new client on the fixture's clock, so a time limit runs out only when a
    // test advances that clock.
    NetworkClient client() { return NetworkClient(NetworkClient::defaultServiceIdentifier, clock()); }

    // Replaces the whole list in the server's state, so networks from an earlier call are gone
    // after the next one.
    void listNetworks(const Json& networks) const {
        changeState([&](Json& model) { model["networks"] = networks; });
    }
};

TEST_F(NetworkClientTest, NamesTheServiceAndTheTwoNetworks) {
    EXPECT_STREQ(NetworkClient::defaultServiceIdentifier, "div.azeva.ririzurud.apiserver");
    EXPECT_STREQ(NetworkClient::defaultNetworkName, "default");
    EXPECT_STREQ(NetworkClient::noNetworkName, "none");
}

TEST_F(NetworkClientTest, CreateSendsTheNameAndConfigurationAndWaitsUpTo60Seconds) {
    // 59000 ms is one second short of the 60 second limit, so the late reply must still be
    // accepted.
    setFaults(Json::array({{{"route", "networkCreate"}, {"delayMs", 59000}}}));
    const NetworkConfiguration configuration("backend", ContainerResource::NetworkMode::nat, std::nullopt, std::nullopt,
                                             {}, NetworkConfiguration::defaultPlugin, {});
    // The call blocks until the clock moves, and the clock is moved by this thread, so the call
    // needs a thread of its own. Client and configuration are captured by value and stay valid
    // there.
    auto created = std::async(std::launch::async,
                              [client = client(), configuration] { return client.create(configuration).id(); });
    // The delayed reply and the request's time limit each set a timer. Advancing before both are
    // set would count from the wrong moment and could leave the call waiting for ever.
    ASSERT_TRUE(clock().waitForTimers(2));
    clock().advance(59s);
    EXPECT_EQ(created.get(), "backend");
    const Json keys = lastRequestKeys("networkCreate");
    EXPECT_EQ(keys["networkId"], (Json{{"type", "string"}, {"value", "backend"}}));
    // The configuration travels as JSON text inside the value, so it is parsed a second time
    // before its name can be read.
    EXPECT_EQ(pallinor::parseJson(keys["networkConfig"]["value"].get<std::string>())["name"], "backend");
}

TEST_F(NetworkClientTest, CreateWithoutTheResourceInTheReplyFails) {
    scriptOmit("networkCreate", Json::array({"networkResource"}));
    const NetworkConfiguration configuration("backend", ContainerResource::NetworkMode::nat, std::nullopt, std::nullopt,
                                             {}, NetworkConfiguration::defaultPlugin, {});
    const Failure failure = failureOf([&] { client().create(configuration); });
    EXPECT_EQ(failure.code, Code::invalidArgument);
    EXPECT_EQ(failure.message, "network configuration not received");
}

TEST_F(NetworkClientTest, ListAnsweredAfterTwoSecondsTimesOut) {
    // The reply falls due just as the clock reaches two seconds, and an answer that late must
    // already count as a time-out.
    setFaults(Json::array({{{"route", "networkList"}, {"delayMs", 2000}}}));
    auto listed = std::async(std::launch::async, [client = client()] { return failureOf([&] { client.list(); }); });
    ASSERT_TRUE(clock().waitForTimers(2));
    clock().advance(2s);
    const Failure failure = listed.get();
    EXPECT_EQ(failure.code, Code::internalError);
    EXPECT_EQ(failure.message, "XPC timeout for request to div.azeva.ririzurud.apiserver/networkList");
    EXPECT_FALSE(failure.hasCause) << "passed on unwrapped";
}

TEST_F(NetworkClientTest, LookupsWalkTheListInTheServicesOrder) {
    // Two entries share the identifier "backend" and differ only in the label. The lookup by name
    // must stop at entry one, which is not built-in, and the built-in lookup at entry two, whose
    // option reads "backend" and not "front".
    listNetworks(Json::array({network("backend", false), network("backend", true), network("front", true)}));
    const NetworkClient client = this->client();
    EXPECT_EQ(client.list().size(), 3u);
    EXPECT_FALSE(client.get("backend").isBuiltin()) << "the first of two with one identifier";
    EXPECT_EQ(client.builtin()->configuration.options().at("of"), "backend") << "the first built-in";
    // Identifiers are compared with their case, so "Backend" matches neither "backend" entry.
    const Failure failure = failureOf([&] { client.get("Backend"); });
    EXPECT_EQ(failure.code, Code::notFound);
    EXPECT_EQ(failure.message, "network Backend not found");

    listNetworks(Json::array({network("backend", false)}));
    EXPECT_FALSE(client.builtin());
    // A list reply without its key reads as no networks, whereas a create reply without its
    // resource is an error.
    scriptOmit("networkList", Json::array({"networkResources"}));
    EXPECT_TRUE(client.list().empty());
}

TEST_F(NetworkClientTest, DeleteSendsTheIdentifierAndPassesAServiceErrorOn) {
    scriptError("networkDelete", "invalidState", "network backend has containers");
    const Failure failure = failureOf([&] { client().remove("backend"); });
    EXPECT_EQ(failure.code, Code::invalidState);
    EXPECT_EQ(failure.message, "network backend has containers");
    // The request is recorded although the service answered it with an error.
    EXPECT_EQ(lastRequestKeys("networkDelete")["networkId"]["value"], "backend");
}

// The volume calls are static and take no client, so the fixture only has to start the host before
// the first of them.
class ClientVolumeTest : public APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        startHost({"api"});
    }
};

TEST_F(ClientVolumeTest, CreateSendsEmptyObjectsAndGivesTheStoredVolume) {
    const auto volume = ClientVolume::create("data", "local", {}, {});
    EXPECT_EQ(volume.name, "data");
    const Json keys = lastRequestKeys("volumeCreate");
    EXPECT_EQ(keys["volumeName"], (Json{{"type", "string"}, {"value", "data"}}));
    EXPECT_EQ(keys["volumeDriver"], (Json{{"type", "string"}, {"value", "local"}}));
    // Empty options and labels are still sent, as the JSON text "{}", and not left out of the
    // request.
    EXPECT_EQ(keys["volumeDriverOpts"], (Json{{"type", "data"}, {"value", "{}"}}));
    EXPECT_EQ(keys["volumeLabels"], (Json{{"type", "data"}, {"value", "{}"}}));
    // Inspect and list read the volume back from the server, which shows that create stored it and
    // did not merely echo the name.
    EXPECT_EQ(ClientVolume::inspect("data").name, "data");
    ASSERT_EQ(ClientVolume::list().size(), 1u);
}

// The name doubles as the route whose reply loses its volume and as the label of a failed row.
struct VolumeFailureCase {
    std::string name;
    std::function<void()> call;
    std::string description;
};

TEST_F(ClientVolumeTest, RepliesWithoutTheVolumeFailAsVolumeErrors) {
    const std::vector<VolumeFailureCase> rows = {
        {"volumeCreate", [] { ClientVolume::create("data", "local", {}, {}); },
         "storage error: invalid response from server"},
        {"volumeInspect", [] { ClientVolume::inspect("cache"); }, "volume 'cache' not found"},
    };
    // "cache" must exist before the inspect row runs; its "not found" then comes from the stripped
    // reply and not from a volume that was never made.
    ClientVolume::create("cache", "local", {}, {});
    for (const auto& row : rows) {
        scriptOmit(row.name, Json::array({"volume"}));
        try {
            row.call();
            ADD_FAILURE() << row.name << " succeeded";
        } catch (const VolumeError& error) {
            EXPECT_EQ(error.description(), row.description) << row.name;
        }
    }
}

TEST_F(ClientVolumeTest, MissingListAndSizeGiveEmptyAndZero) {
    scriptOmit("volumeList", Json::array({"volumes"}));
    EXPECT_TRUE(ClientVolume::list().empty());
    scriptOmit("volumeDiskUsage", Json::array({"volumeSize"}));
    // The volume exists, so the zero below stems from the missing size alone.
    ClientVolume::create("data", "local", {}, {});
    EXPECT_EQ(ClientVolume::volumeDiskUsage("data"), 0u);
}

TEST_F(ClientVolumeTest, DeletePassesAServiceErrorOn) {
    scriptError("volumeDelete", "notFound", "volume gone not found");
    const Failure failure = failureOf([] { ClientVolume::remove("gone"); });
    EXPECT_EQ(failure.code, Code::notFound);
    EXPECT_EQ(failure.message, "volume gone not found");
    EXPECT_FALSE(failure.hasCause);
}

TEST_F(ClientVolumeTest, ConcurrentCallsDoNotWaitForEachOther) {
    // The first call's reply is held back; the second still gets its own.
    setFaults(Json::array({{{"route", "volumeList"}, {"delayMs", 5000}, {"once", true}}}));
    auto held = std::async(std::launch::async, [] { return ClientVolume::list().size(); });
    // One pending timer shows that the held request has arrived and used up the delay, so the next
    // call cannot take it instead.
    ASSERT_TRUE(clock().waitForTimers(1));
    EXPECT_TRUE(ClientVolume::list().empty());
    clock().advance(5s);
    EXPECT_EQ(held.get(), 0u);
}

} // namespace
} // namespace ContainerAPIClient::test
