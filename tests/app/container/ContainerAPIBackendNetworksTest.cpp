// The services backend's networks and volumes on the fake API server: the rows and their order, what a create
// sends (and what it refuses before sending anything), the delete request and the network list's time-out.
#include "ContainerAPIBackendServicesTest.h"

#include "app/base/ByteCountText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <limits>

namespace pallinor::test {
namespace {

using namespace std::chrono_literals;
using ContainerAPIClient::test::Failure;
using ContainerAPIClient::test::failureOf;
using ::testing::ElementsAre;
using ::testing::Field;

// Only the status comes from the caller, so a test decides which subnets a record carries. Name,
// mode and plugin sit under "configuration", which is where a test has to patch them when it wants
// something other than "nat".
Json network(const std::string& name, const Json& status) {
    return {{"configuration",
             {{"name", name}, {"creationDate", 757382400}, {"mode", "nat"}, {"plugin", "container-network-vmnet"}}},
            {"status", status}};
}

// A null size means that the record has no "sizeInBytes" key at all, rather than a key holding
// null. Volumes made that way stand for those whose size the server does not report.
Json volume(const std::string& name, const Json& labels, const Json& options, const Json& size = nullptr) {
    Json record = {{"name", name},           {"driver", "local"}, {"format", "ext4"},  {"source", "/v/" + name},
                   {"createdAt", 757382400}, {"labels", labels},  {"options", options}};
    if (!size.is_null()) {
        record["sizeInBytes"] = size;
    }
    return record;
}

using ContainerAPIBackendNetworksTest = ContainerAPIBackendServicesTest;

// Network names are lower-case (the record's reader refuses others), so the order shows on dots and digits.
TEST_F(ContainerAPIBackendNetworksTest, NetworkRowsSortedByNameWithAnEmDashForNoIPv6Subnet) {
    // This status lacks an IPv6 subnet. The copy below adds one, so the two differ in that key
    // alone.
    const Json v4 = {{"ipv4Subnet", "192.168.70.0/24"}, {"ipv4Gateway", "192.168.70.1"}};
    Json withV6 = v4;
    withV6["ipv6Subnet"] = "fd00:1::/64";
    changeState([&](Json& model) {
        // The records are stored as beta, alpha.2, alpha, so the expected order cannot simply be
        // the server's own.
        model["networks"] = {network("beta", v4), network("alpha.2", withV6), network("alpha", v4)};
        // Index 2 is alpha in the stored order. Sorting moves it to the front, which is why the
        // mode is checked on rows[0].
        model["networks"][2]["configuration"]["mode"] = "hostOnly";
    });
    const std::vector<NetworkRow> rows = backend().fetchNetworks();
    // A name that is the beginning of another sorts before it, so alpha precedes alpha.2.
    EXPECT_THAT(rows, ElementsAre(Field(&NetworkRow::id, "alpha"), Field(&NetworkRow::id, "alpha.2"),
                                  Field(&NetworkRow::id, "beta")));
    EXPECT_EQ(rows[1], (NetworkRow{.id = "alpha.2",
                                   .name = "alpha.2",
                                   .mode = "nat",
                                   .ipv4Subnet = "192.168.70.0/24",
                                   .ipv4Gateway = "192.168.70.1",
                                   .ipv6Subnet = "fd00:1::/64"}));
    EXPECT_EQ(rows[0].mode, "hostOnly");
    EXPECT_EQ(rows[0].ipv6Subnet, emDash);
}

TEST_F(ContainerAPIBackendNetworksTest, ANetworkListAnsweredAfterOneSecondTimesOut) {
    setFaults(Json::array({{{"route", "networkList"}, {"delayMs", 1500}}}));
    // The fetch blocks until the manual clock moves, and this thread is the one that moves it, so
    // the call has to run on another thread.
    auto listed = std::async(std::launch::async, [this] { return failureOf([this] { backend().fetchNetworks(); }); });
    // The clock may move only once both timers are waiting on it. A timer set after the step would
    // count from the later time, and the fetch would hang.
    ASSERT_TRUE(clock().waitForTimers(2));
    // One step covers the whole delay of the answer and so also passes the limit of one second.
    // The time-out must be what the caller sees.
    clock().advance(1500ms);
    EXPECT_EQ(listed.get().message, "XPC timeout for request to div.azeva.ririzurud.apiserver/networkList");
}

TEST_F(ContainerAPIBackendNetworksTest, CreateSendsTheConfigurationRecord) {
    // The labels go in out of order, the IPv4 subnet is blank and the IPv6 subnet has white space
    // on both sides. The checks below expect the blank one to be dropped and the other to be
    // trimmed.
    backend().createNetwork("lab", {{"b", "2"}, {"a", "1"}}, true, " ", " fd00:2::/64\n", "container-network-vmnet");
    const Json keys = lastRequestKeys("networkCreate");
    EXPECT_EQ(keys["networkId"]["value"], "lab");
    // The configuration travels as JSON text inside a string value, so it has to be parsed a
    // second time.
    const Json sent = parseJson(keys["networkConfig"]["value"].get<std::string>());
    EXPECT_EQ(sent["mode"], "hostOnly");
    EXPECT_FALSE(sent.contains("ipv4Subnet")) << "a blank subnet is left to the runtime";
    EXPECT_EQ(sent["ipv6Subnet"], "fd00:2::/64");
    EXPECT_EQ(sent["labels"], (Json{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(sent["plugin"], "container-network-vmnet");
    // The caller has no parameter for options, yet the record still carries the key with an empty
    // object.
    EXPECT_EQ(sent["options"], Json::object());
}

TEST_F(ContainerAPIBackendNetworksTest, TheRecordsReaderRefusesBeforeAnythingIsSent) {
    const struct {
        const char* name;
        std::string network;
        std::optional<std::string> ipv4Subnet;
        // Empty where any failure will do. The bad subnet is such a case: a prefix of 33 is longer
        // than the 32 bits of an IPv4 address.
        std::string message;
    } cases[] = {
        {"a capital letter", "MyNet", std::nullopt, "invalid network name: MyNet"},
        {"a subnet that does not parse", "lab", "10.8.0.0/33", ""},
    };
    for (const auto& row : cases) {
        const Failure failure =
            failureOf([&] { backend().createNetwork(row.network, {}, false, row.ipv4Subnet, std::nullopt, "p"); });
        EXPECT_TRUE(failure.failed) << row.name;
        if (!row.message.empty()) {
            EXPECT_EQ(failure.message, row.message) << row.name;
        }
    }
    // Counted after both cases, so neither of the refused calls may have reached the server.
    EXPECT_EQ(requestCount("networkCreate"), 0u);
}

TEST_F(ContainerAPIBackendNetworksTest, DeleteSendsTheIdentifierOnlyAndPassesTheServersErrorOn) {
    changeState([&](Json& model) {
        model["networks"].push_back(network("lab", {{"ipv4Subnet", "10.8.0.0/24"}, {"ipv4Gateway", "10.8.0.1"}}));
    });
    backend().deleteNetwork("lab");
    const Json keys = lastRequestKeys("networkDelete");
    // The exact count shows that nothing travels with the identifier.
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys["networkId"], (Json{{"type", "string"}, {"value", "lab"}}));
    // Scripted only now, so that the first delete succeeds and just the second one meets the
    // error. Its code and its message must both reach the caller unchanged.
    scriptError("networkDelete", "notFound", "network ghost not found");
    const Failure failure = failureOf([this] { backend().deleteNetwork("ghost"); });
    EXPECT_EQ(failure.code, ContainerAPIClient::test::Code::notFound);
    EXPECT_EQ(failure.message, "network ghost not found");
}

TEST_F(ContainerAPIBackendNetworksTest, VolumeRowsShowTheSizeOptionFirstAndLabelsInCodePointOrder) {
    changeState([&](Json& model) {
        // The volumes cover four cases of size: an option beside a byte count, neither of them, a
        // count of 2^64 - 1 and an ordinary count.
        model["volumes"] = {volume("data", {{"b", "2"}, {"a", "1"}, {"Z", "0"}}, {{"size", "10G"}}, 1024),
                            volume("Cache", Json::object(), Json::object()),
                            volume("big", Json::object(), Json::object(), 18446744073709551615ULL),
                            volume("cache", Json::object(), Json::object(), 1500000)};
    });
    const std::vector<VolumeRow> rows = backend().fetchVolumes();
    // Case is ignored at first: by code points Cache would come before big. Cache and cache differ
    // in case alone and appear here in their stored order.
    EXPECT_THAT(rows, ElementsAre(Field(&VolumeRow::id, "big"), Field(&VolumeRow::id, "Cache"),
                                  Field(&VolumeRow::id, "cache"), Field(&VolumeRow::id, "data")));
    // The option "10G" wins over the 1024 bytes that the record also reports. Among the labels Z
    // (0x5A) precedes a (0x61), so unlike the rows they are not sorted without regard to case.
    EXPECT_EQ(
        rows[3],
        (VolumeRow{.id = "data", .name = "data", .driver = "local", .size = "10G", .labelsDisplay = "Z=0, a=1, b=2"}));
    EXPECT_EQ(rows[1].size, emDash);
    EXPECT_EQ(rows[1].labelsDisplay, emDash);
    // Units are decimal: 1500000 bytes are 1.5 MB.
    EXPECT_EQ(rows[2].size, "1.5 MB");
    // The stored count does not fit a signed 64-bit integer. The row shows the largest value that
    // does, instead of a negative size.
    EXPECT_EQ(rows[0].size, byteCountText(std::numeric_limits<std::int64_t>::max()));
}

TEST_F(ContainerAPIBackendNetworksTest, CreateVolumeSendsTheLocalDriverAndTheWellFormedOptions) {
    // The text is split at commas and the parts are trimmed. The blank part, "b=" without a value
    // and "=c" without a key are dropped, while "d=4=5" is split at its first equals sign and
    // gives d the value "4=5".
    backend().createVolume("data", {{"team", "web"}}, std::optional<std::string>(" a=1 , ,b=,=c,d=4=5"), std::nullopt);
    Json keys = lastRequestKeys("volumeCreate");
    EXPECT_EQ(keys["volumeName"]["value"], "data");
    EXPECT_EQ(keys["volumeDriver"]["value"], "local");
    EXPECT_EQ(parseJson(keys["volumeDriverOpts"]["value"].get<std::string>()), (Json{{"a", "1"}, {"d", "4=5"}}));
    EXPECT_EQ(parseJson(keys["volumeLabels"]["value"].get<std::string>()), (Json{{"team", "web"}}));

    // The separate size argument is trimmed and replaces the size among the options, so 20G is
    // sent and 1G is lost.
    backend().createVolume("sized", {}, std::optional<std::string>("size=1G,x=y"), std::optional<std::string>(" 20G "));
    keys = lastRequestKeys("volumeCreate");
    EXPECT_EQ(parseJson(keys["volumeDriverOpts"]["value"].get<std::string>()), (Json{{"size", "20G"}, {"x", "y"}}));

    backend().deleteVolume("sized");
    EXPECT_EQ(lastRequestKeys("volumeDelete")["volumeName"]["value"], "sized");
    // Both creates above reached the fake's state, so after the delete only the first volume is
    // left.
    EXPECT_THAT(backend().fetchVolumes(), ElementsAre(Field(&VolumeRow::id, "data")));
}

} // namespace
} // namespace pallinor::test
