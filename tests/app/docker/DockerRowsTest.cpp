/*
 * Checks how the engine's JSON replies become table rows and how create options become request
 * bodies. The row parsers tolerate missing fields by showing placeholders and leave out objects
 * without an identifier or name, but they reject a reply of the wrong overall shape. Later tests
 * cover image references, the network and volume bodies, and the statistics payload. Literal
 * replies go in and finished fields are compared, so no engine is needed.
 */
#include "app/docker/DockerRows.h"
#include "app/base/DecodingError.h"
#include "app/docker/DockerCreateOptions.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/DockerStatsPayload.h"

#include <gmock/gmock.h>

namespace pallinor {
namespace {

using ::testing::ElementsAre;

TEST(DockerContainerRowsTest, IdentifiersNetworksDatesAndPlaceholders) {
    // The text under "ID" is used as it is, while "Id" alone is cut to 12 characters. In the
    // fourth object "ID" is present but is not text, so "Id" is taken, uncut. The last object has
    // neither and gives no row.
    const auto rows = parseContainers(R"json([
        {"ID":"full-identifier-text","Id":"ignored","CreatedAt":"2024-05-01 09:30:00 +0000 UTC","RunningFor":"",
         "Networks":"appnet","Image":"web:1","State":"running"},
        {"Id":"0123456789abcdef","Created":0,"Status":"Exited (0)",
         "NetworkSettings":{"Networks":{"bridge":{},"appnet":{}}}},
        {"Id":"fedcba9876543210","CreatedAt":"yesterday","NetworkSettings":{"Networks":{}}},
        {"ID":5,"Id":"whole-id-when-ID-present"},
        {"Image":"no-id"}
    ])json");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "full-identifier-text");
    EXPECT_EQ(rows[0].networks, "appnet");
    EXPECT_EQ(rows[0].created, "2024-05-01T09:30:00Z");
    // An empty RunningFor is still a value and stays empty. Status steps in when the field is
    // absent, and "-" when both are.
    EXPECT_EQ(rows[0].started, "");
    EXPECT_EQ(rows[1].id, "0123456789ab");
    // Network names are sorted, so the result does not depend on the order in the reply.
    EXPECT_EQ(rows[1].networks, "appnet, bridge");
    EXPECT_EQ(rows[1].created, "1970-01-01T00:00:00Z");
    EXPECT_EQ(rows[1].started, "Exited (0)");
    EXPECT_EQ(rows[1].image, "-");
    EXPECT_EQ(rows[1].state, "-");
    // A date that cannot be read is shown as it came.
    EXPECT_EQ(rows[2].created, "yesterday");
    EXPECT_EQ(rows[2].networks, "-");
    EXPECT_EQ(rows[2].started, "-");
    EXPECT_EQ(rows[3].id, "whole-id-when-ID-present");
    EXPECT_TRUE(rows[1].rawJSON.str().starts_with("{\n  \"Created\" : 0,\n  \"Id\" : "));
}

// A list is read one object at a time, yet judged as a whole: text that is not JSON fails as such even after
// an element of the wrong shape, and a wrong shape anywhere fails the whole list.
TEST(DockerListRowsTest, TheWholeTextIsReadBeforeItsShapeIsJudged) {
    // Reduces the outcome to one text, keeping a wrong shape (DockerSocketError) apart from text
    // that is not JSON (DecodingError).
    const auto failureOf = [](const std::string& reply) -> std::string {
        try {
            parseContainers(reply);
            return "read";
        } catch (const DockerSocketError& error) {
            return error.what();
        } catch (const DecodingError&) {
            return "not JSON";
        }
    };
    // The outer bracket adds one level to the limit, so this is the shallowest list that must
    // fail.
    const std::string tooDeep = "[" + std::string(jsonNestingLimit, '[') + std::string(jsonNestingLimit, ']') + "]";
    // The pair of cases with a stray 1 shows the rule: with the rest intact the shape is at fault,
    // with the rest cut off the text is. The NUL byte is added with an explicit length, because a
    // plain literal would end before it.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "read"},
        {R"([{"Id":"a"},{"Image":"no id"}])", "read"},
        {R"({"Id":"a"})", "Invalid response: Expected JSON array"},
        {"\"text\"", "Invalid response: Expected JSON array"},
        {R"([{"Id":"a"},1,{"Id":"b"}])", "Invalid response: Expected JSON array"},
        {R"([{"Id":"a"},[],{"Id":"b"}])", "Invalid response: Expected JSON array"},
        {R"([{"Id":"a"},1,{"Id":)", "not JSON"},
        {R"({"Id":"a"} [)", "not JSON"},
        {R"([{"Id":"a"}])" + std::string("\0", 1), "not JSON"},
        {tooDeep, "not JSON"},
    };
    for (const auto& [reply, outcome] : cases) {
        EXPECT_EQ(failureOf(reply), outcome) << reply.substr(0, 40);
    }
    EXPECT_EQ(parseContainers(R"([{"Id":"0123456789abcdef"},{"Image":"x"},{"ID":"b"}])").size(), 2u);
}

TEST(DockerImageRowsTest, NamedByTagThenDigestAndDeletedByTagOrFullId) {
    const auto rows = parseImages(R"([
        {"Id":"sha256:0123456789","RepoTags":["<none>:<none>","web:1"],"RepoDigests":["web@sha256:aa"],
         "Created":0,"Size":1500000},
        {"Id":"sha256:abcdef0123","RepoTags":[],"RepoDigests":["registry:5000/team/web@sha256:bb"]},
        {"Id":"sha256:999999999999","RepoTags":null},
        {"RepoTags":["no-id:1"]}
    ])");
    ASSERT_EQ(rows.size(), 3u);
    // The cut to 12 characters counts the "sha256:" prefix, which leaves five digits.
    EXPECT_EQ(rows[0].id, "sha256:01234");
    EXPECT_EQ(rows[0].name, "web:1");
    EXPECT_EQ(rows[0].created, "1970-01-01T00:00:00Z");
    // Sizes use decimal units: 1500000 bytes are 1.5 MB.
    EXPECT_EQ(rows[0].size, "1.5 MB");
    EXPECT_EQ(rows[0].mediaType, "-");
    EXPECT_EQ(rows[0].variantCount, 0);
    EXPECT_EQ(rows[1].name, "registry:5000/team/web");
    EXPECT_THAT(rows[1].rawJSON, ::testing::HasSubstr(R"("registry:5000\/team\/web@sha256:bb")"));
    EXPECT_EQ(rows[1].size, "-");
    EXPECT_EQ(rows[2].name, "-");
    EXPECT_EQ(imageDeletionReference(rows[0]), "web:1");
    // A name taken from a digest is not used for deletion. The full identifier is, and not the
    // shortened one in the id field.
    EXPECT_EQ(imageDeletionReference(rows[1]), "sha256:abcdef0123");
    EXPECT_EQ(imageDeletionReference(rows[2]), "sha256:999999999999");
}

// The fuzzing found a size beyond any 64-bit count converted as if it fitted.
TEST(DockerImageRowsTest, ASizeNoByteCountCanHoldShowsAsMissing) {
    // The first two sizes lie outside the signed 64-bit range, which ends near 9.2e18 on both
    // sides. A fraction within the range is accepted.
    const auto rows = parseImages(R"([
        {"Id":"sha256:1","Size":661e50},
        {"Id":"sha256:2","Size":-1e19},
        {"Id":"sha256:3","Size":1500000.9}
    ])");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size, "-");
    EXPECT_EQ(rows[1].size, "-");
    EXPECT_EQ(rows[2].size, "1.5 MB");
}

// The fuzzing found a creation date before the clock's range overflowing when written.
TEST(DockerImageRowsTest, ACreationDateBeyondTheClockShowsTheClocksEnd) {
    const auto rows = parseImages(R"([{"Id":"sha256:1","Created":-3e70},{"Id":"sha256:2","Created":3e70}])");
    ASSERT_EQ(rows.size(), 2u);
    // These two dates are the ends of a signed 64-bit count of nanoseconds from 1970, about 292
    // years to either side.
    EXPECT_EQ(rows[0].created, "1677-09-21T00:12:43Z");
    EXPECT_EQ(rows[1].created, "2262-04-11T23:47:16Z");
}

TEST(DockerImageReferenceTest, SplitsAtTheLastColonWithoutSlashAfterIt) {
    using Split = std::pair<std::string, std::string>;
    EXPECT_EQ(DockerSocket::splitImageReference("web:1"), Split("web", "1"));
    EXPECT_EQ(DockerSocket::splitImageReference("web"), Split("web", "latest"));
    // The colon before a slash belongs to the port, so no tag is found and "latest" is filled in.
    // In "web:" below the tag is given but empty, and stays empty.
    EXPECT_EQ(DockerSocket::splitImageReference("registry:5000/web"), Split("registry:5000/web", "latest"));
    EXPECT_EQ(DockerSocket::splitImageReference("web:"), Split("web", ""));
    // A digest is split by the same rule, so the algorithm name stays with the first part.
    EXPECT_EQ(DockerSocket::splitImageReference("web@sha256:abc"), Split("web@sha256", "abc"));
}

TEST(DockerImageReferenceTest, PullPolicyRawValuesRoundTrip) {
    for (const auto policy :
         {DockerSocket::PullPolicy::always, DockerSocket::PullPolicy::missing, DockerSocket::PullPolicy::never}) {
        EXPECT_EQ(DockerSocket::pullPolicyFromRawValue(DockerSocket::rawValue(policy)), policy);
    }
    EXPECT_EQ(DockerSocket::pullPolicyFromRawValue("Always"), std::nullopt);
}

// The first two address columns hold the IPv4 subnet and gateway, the last the IPv6 subnet; the
// IPv6 gateway is not shown. Missing names and drivers show "-", missing addresses a long dash.
TEST(DockerNetworkRowsTest, AddressesFromTheIpamConfiguration) {
    const auto rows = parseNetworks(R"([
        {"Id":"n1","Name":"dual","Driver":"bridge","IPAM":{"Config":[
            {"Subnet":"10.1.0.0/24","Gateway":"10.1.0.1"},{"Subnet":"fd00::/64","Gateway":"fd00::1"}]}},
        {"Id":"n2","IPAM":{"Config":[{"Subnet":"fd01::/64"}]}},
        {"Id":"n3","IPAM":{"Config":null}},
        {"Name":"no-id"}
    ])");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (NetworkRow{"n1", "dual", "bridge", "10.1.0.0/24", "10.1.0.1", "fd00::/64"}));
    EXPECT_EQ(rows[1], (NetworkRow{"n2", "-", "-", "\u2014", "\u2014", "fd01::/64"}));
    EXPECT_EQ(rows[2], (NetworkRow{"n3", "-", "-", "\u2014", "\u2014", "\u2014"}));
}

TEST(DockerVolumeRowsTest, SizesLabelsAndShapes) {
    // The size option wins over the measured usage and is shown as written, "10G" and not 5 bytes.
    // A usage of -1 counts as unknown, and 2000 bytes show as 2 KB.
    const auto rows = parseVolumes(R"({"Volumes":[
        {"Name":"v1","Driver":"local","Options":{"size":"10G"},"UsageData":{"Size":5},"Labels":{"b":"2","a":"1"}},
        {"Name":"v2","UsageData":{"Size":-1},"Labels":{}},
        {"Name":"v3","UsageData":{"Size":2000}},
        {"Driver":"no-name"}
    ]})");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (VolumeRow{"v1", "v1", "local", "10G", "a=1, b=2"}));
    EXPECT_EQ(rows[1], (VolumeRow{"v2", "v2", "-", "\u2014", "\u2014"}));
    EXPECT_EQ(rows[2].size, "2 KB");
    // A null list means no volumes, but a reply that is not an object is an error.
    EXPECT_TRUE(parseVolumes(R"({"Volumes":null})").empty());
    EXPECT_THROW(parseVolumes("[]"), DockerSocketError);
}

TEST(DockerCreateBodyTest, KeyValuesKeepTheLastAndDropHalfItems) {
    // Unlike the build arguments, "c=" with an empty value is dropped here. "e=f=g" splits at the
    // first "=".
    EXPECT_EQ(parseKeyValues({"a=1", "a=2", "b", "c=", "=d", "e=f=g"}),
              (std::map<std::string, std::string>{{"a", "2"}, {"e", "f=g"}}));
}

TEST(DockerCreateBodyTest, NetworkBodyPairsAddressesByPosition) {
    DockerNetworkCreateOptions options;
    options.name = " appnet ";
    options.subnets = {"10.1.0.0/24", "fd00::/64"};
    options.gateways = {"10.1.0.1"};
    options.auxiliaryAddresses = {"host1=10.1.0.5"};
    options.ipv6 = true;
    const Json body = makeNetworkCreateBody(options);
    EXPECT_EQ(body["Name"], "appnet");
    EXPECT_EQ(body["CheckDuplicate"], true);
    // The second subnet has no gateway at its position, so that key is left out. The auxiliary
    // addresses go into the first entry alone.
    EXPECT_EQ(body["IPAM"], parseJson(R"({"Config":[
        {"Subnet":"10.1.0.0/24","Gateway":"10.1.0.1","AuxiliaryAddresses":{"host1":"10.1.0.5"}},
        {"Subnet":"fd00::/64"}]})"));

    // A blank driver is left out of the body, and so is EnableIPv4 while it keeps its default. The
    // keys are compared in the order they were added.
    DockerNetworkCreateOptions plain;
    plain.driver = "  ";
    const Json minimal = makeNetworkCreateBody(plain);
    std::vector<std::string> keys;
    for (const auto& item : minimal.items()) {
        keys.push_back(item.key());
    }
    EXPECT_THAT(keys,
                ElementsAre("Name", "CheckDuplicate", "Attachable", "Ingress", "Internal", "ConfigOnly", "EnableIPv6"));
    plain.ipv4 = false;
    // Without a subnet, the auxiliary addresses still need an entry to hold them, so one is made.
    plain.auxiliaryAddresses = {"h=1.2.3.4"};
    const Json auxiliaryOnly = makeNetworkCreateBody(plain);
    EXPECT_EQ(auxiliaryOnly["EnableIPv4"], false);
    EXPECT_EQ(auxiliaryOnly["IPAM"], parseJson(R"({"Config":[{"AuxiliaryAddresses":{"h":"1.2.3.4"}}]})"));
}

TEST(DockerCreateBodyTest, VolumeBody) {
    // The name is trimmed, and "o=" disappears from the driver options because its value is empty.
    EXPECT_EQ(makeVolumeCreateBody({" data ", "local", {"a=1"}, {"type=tmpfs", "o="}}),
              parseJson(R"({"Name":"data","Driver":"local","Labels":{"a":"1"},"DriverOpts":{"type":"tmpfs"}})"));
}

TEST(DockerStatsPayloadTest, BlockCountsAndRequiredParts) {
    // Operation names ignore case and add up, so the reads give 1 + 2 = 3. "Total" counts towards
    // neither side, or bytes would be counted twice.
    const auto payload = decodeJson<DockerStatsPayload>(R"({"id":"x","blkio_stats":{"io_service_bytes_recursive":[
        {"op":"read","value":1},{"op":"Read","value":2},{"op":"write","value":4},{"op":"Total","value":7}]},
        "cpu_stats":{"cpu_usage":{"total_usage":0}},"memory_stats":{"usage":5},"pids_stats":{"current":3}})");
    const ContainerStatsSnapshot sample = payload.snapshot(Date::fromUnixSeconds(0));
    EXPECT_EQ(sample.blockReadBytes, 3);
    EXPECT_EQ(sample.blockWriteBytes, 4);
    EXPECT_EQ(sample.memoryUsageBytes, 5);
    EXPECT_EQ(sample.numProcesses, 3);
    // A null list counts as no traffic, and the reply is accepted without pids_stats or a memory
    // usage.
    EXPECT_EQ(decodeJson<DockerStatsPayload>(R"({"id":"x","blkio_stats":{"io_service_bytes_recursive":null},
        "cpu_stats":{"cpu_usage":{"total_usage":0}},"memory_stats":{}})")
                  .snapshot(Date())
                  .blockReadBytes,
              0);
    // The reply is built anew in each round, so exactly one required part is missing at a time.
    for (const char* missing : {"id", "blkio_stats", "cpu_stats", "memory_stats"}) {
        Json reply = parseJson(R"({"id":"x","blkio_stats":{},"cpu_stats":{"cpu_usage":{"total_usage":0}},
            "memory_stats":{}})");
        reply.erase(missing);
        EXPECT_THROW(decodeJson<DockerStatsPayload>(dumpJson(reply)), DecodingError) << missing;
    }
}

} // namespace
} // namespace pallinor
