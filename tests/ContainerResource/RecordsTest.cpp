/*
 * Checks how the container records read from JSON, what they write back and which input they
 * refuse. The table-driven suites pass a row's JSON through outcome, which gives either the
 * rewritten JSON or the failure's text, so one string comparison covers success and error alike.
 * The remaining tests build records directly, or change the written JSON and read it again, to pin
 * defaults, limits and the rules for names and labels.
 */
#include "ContainerResource/Container/ContainerConfiguration.h"
#include "ContainerResource/Container/ContainerListFilters.h"
#include "ContainerResource/Container/ContainerOptions.h"
#include "ContainerResource/Container/ContainerSnapshot.h"
#include "ContainerResource/Container/ManagedContainer.h"
#include "ContainerResource/Container/PublishPort.h"
#include "ContainerResource/Container/PublishSocket.h"
#include "ContainerResource/Network/Attachment.h"

#include "Cofferly/ContainerRuntimeError.h"

#include "app/base/JsonWriter.h"
#include "app/base/UnicodeText.h"

#include "Fixtures.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace ContainerResource {
namespace {

using pallinor::decodeJson;
using pallinor::DecodingError;
using pallinor::dumpJson;
using pallinor::Json;

// One table case. The json member is a fragment that each suite splices into its own surrounding
// text, so it is not a complete document by itself.
struct Row {
    const char* name;
    std::string json;
    std::string expected; // the JSON written back, or the failure's text
};

// Decodes json as Record and dumps the value written back. A DecodingError comes back as its path,
// a colon and the description, while a ContainerRuntimeError comes back as its bare text with no
// path, so the expected strings also show which kind was thrown. Any other exception passes
// through and fails the test.
template<class Record>
std::string outcome(const std::string& json) {
    try {
        return dumpJson(pallinor::writeJson(decodeJson<Record>(json)));
    } catch (const DecodingError& error) {
        return error.path() + ": " + error.description();
    } catch (const Cofferly::ContainerRuntimeError& error) {
        return error.what();
    }
}

TEST(ContainerConfigurationTest, TheThreeRequiredKeysReadWithEveryDefault) {
    const ContainerConfiguration config = decodeJson<ContainerConfiguration>(test::configurationJSON());
    const Json written = config.toJSON();
    // Seconds are counted from the start of 2001, so this value is the Unix epoch: a configuration
    // without a creation date reads as 1 January 1970, not as the current time.
    EXPECT_EQ(written["creationDate"], -978307200.0);
    // A missing platform falls back to the one the test runs on, so the expected value is computed
    // here and not written out.
    EXPECT_EQ(Cofferly::OCIPlatform::fromJSON(pallinor::ObjectReader(written["platform"])),
              Cofferly::OCIPlatform::current());
    EXPECT_EQ(dumpJson(written["resources"]), R"({"cpus":4,"memoryInBytes":1073741824,"cpuOverhead":1})");
    EXPECT_EQ(written["runtimeHandler"], "container-runtime-linux");
    // These optional values have no default. When the input lacks them they are left out of the
    // output, not written as null.
    for (const char* key : {"dns", "shmSize", "stopSignal", "maskedPaths", "readonlyPaths"}) {
        EXPECT_FALSE(written.contains(key)) << key;
    }
    // The list fields, in contrast, are written as empty arrays even though the input did not name
    // them.
    for (const char* key : {"mounts", "publishedPorts", "publishedSockets", "networks", "capAdd", "capDrop"}) {
        EXPECT_EQ(written[key], Json::array()) << key;
    }
    EXPECT_EQ(written["labels"], Json::object());
    for (const char* key : {"rosetta", "virtualization", "ssh", "readOnly", "useInit"}) {
        EXPECT_EQ(written[key], false) << key;
    }
    // Reading the output and writing it again must give identical text, so the defaults filled in
    // on the first read stay stable afterwards.
    EXPECT_EQ(dumpJson(decodeJson<ContainerConfiguration>(dumpJson(written)).toJSON()), dumpJson(written));
    // A configuration made by the constructor must not get the epoch default used for decoding.
    // 700,000,000 seconds after the start of 2001 falls in March 2023, so the check holds for a
    // creation date later than that.
    const ContainerConfiguration made("x", config.image, config.initProcess);
    EXPECT_GT(made.creationDate.timeIntervalSinceReferenceDate(), 700'000'000);
    // The same instant as -978307200 above, as text: the date form is chosen per call, and toJSON
    // without an argument writes a number.
    EXPECT_EQ(config.toJSON(DateCoding::iso8601)["creationDate"], "1970-01-01T00:00:00Z");
}

class ContainerConfigurationJSONTest : public ::testing::TestWithParam<Row> {};
TEST_P(ContainerConfigurationJSONTest, ReadsKeysWithTheirDefaults) {
    const std::string result = outcome<ContainerConfiguration>(test::configurationJSON(GetParam().json));
    // The first character of expected picks the check. A brace or bracket means the written value
    // of one key; anything else is a failure text compared whole. expected must not be empty,
    // since front needs a character.
    if (GetParam().expected.front() == '{' || GetParam().expected.front() == '[') {
        const Json written = pallinor::parseJson(result);
        // Dropping the leading comma and adding braces turns the fragment into an object whose
        // first key is the one to look up: ,"maskedPaths":[] gives maskedPaths. Each row must
        // therefore start with one comma and put the tested key first.
        const std::string key = pallinor::parseJson("{" + GetParam().json.substr(1) + "}").begin().key();
        // A key that was not written gives "absent", which cannot equal an expected value starting
        // with a brace or bracket, so the case fails with the whole result shown.
        EXPECT_EQ(written.contains(key) ? dumpJson(written[key]) : "absent", GetParam().expected) << result;
    } else {
        EXPECT_EQ(result, GetParam().expected);
    }
}
// Null is not treated alike: for mounts it reads as an empty list, for networks it is an error. A
// dns object must carry searchDomains but may leave out its domain. Within resources each missing
// member takes its own default, so giving cpus as 2 leaves the memory at 1073741824.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerConfigurationJSONTest,
    ::testing::Values(Row{"null networks fails", R"(,"networks":null)", "networks: expected an array, found null"},
                      Row{"null mounts gives empty list", R"(,"mounts":null)", "[]"},
                      Row{"dns of only nameservers fails", R"(,"dns":{"nameservers":["1.1.1.1"]})",
                          "dns.searchDomains: the key is missing"},
                      Row{"dns without domain", R"(,"dns":{"nameservers":[],"searchDomains":[],"options":[]})",
                          R"({"nameservers":[],"searchDomains":[],"options":[]})"},
                      Row{"empty masked paths stay", R"(,"maskedPaths":[])", "[]"},
                      Row{"resources of only cpus", R"(,"resources":{"cpus":2})",
                          R"({"cpus":2,"memoryInBytes":1073741824,"cpuOverhead":1})"},
                      Row{"negative memory fails", R"(,"resources":{"memoryInBytes":-1})",
                          "resources.memoryInBytes: the number -1 does not fit in an unsigned 64-bit integer"}),
    pallinor::test::CaseName());

TEST(ContainerConfigurationTest, AMissingRequiredKeyFails) {
    // The text ends after id and image, so the third required key is absent.
    EXPECT_THROW((void)decodeJson<ContainerConfiguration>(R"({"id":"a","image":)" + test::imageJSON + "}"),
                 DecodingError);
}

TEST(ContainerSnapshotTest, StatusMustBeOneOfTheFourTextsAndNetworksAreRequired) {
    const std::string config = test::configurationJSON();
    // The status is passed as raw JSON, quotes included, so the same helper can supply a string or
    // a bare number.
    const auto snapshot = [&](const std::string& status, const std::string& more) {
        return outcome<ContainerSnapshot>(R"({"configuration":)" + config + R"(,"status":)" + status + more + "}");
    };
    // The status text is matched with its case: "Running" is unknown although "running" is
    // accepted.
    EXPECT_EQ(snapshot(R"("Running")", R"(,"networks":[])"), "status: unknown runtime status: Running");
    EXPECT_EQ(snapshot("1", R"(,"networks":[])"), "status: expected a string, found a number");
    // A snapshot must name its networks, unlike a configuration, where a missing networks key
    // reads as an empty list.
    EXPECT_EQ(snapshot(R"("running")", ""), "networks: the key is missing");
    // A null startedDate reads as no value and is then left out on writing, so the null itself
    // does not survive a round trip.
    const ContainerSnapshot read = decodeJson<ContainerSnapshot>(
        R"({"configuration":)" + config + R"(,"status":"stopping","networks":[],"startedDate":null})");
    EXPECT_EQ(read.status, RuntimeStatus::stopping);
    EXPECT_FALSE(read.startedDate);
    EXPECT_FALSE(read.toJSON().contains("startedDate"));
    EXPECT_EQ(read.id(), "web");
    const ManagedContainer managed(read);
    EXPECT_FALSE(managed.status.startedDate);
    EXPECT_EQ(managed.status.state, RuntimeStatus::stopping);
    // The top-level id has no say on reading. After it is changed to "other", the container still
    // takes the id "web" from its configuration.
    Json written = managed.toJSON();
    written["id"] = "other";
    EXPECT_EQ(decodeJson<ManagedContainer>(dumpJson(written)).id(), "web");
}

TEST(ContainerOptionsTest, DefaultsAndRequiredKeys) {
    EXPECT_EQ(dumpJson(ContainerStopOptions::defaults().toJSON()), R"({"timeoutInSeconds":5})");
    EXPECT_EQ(dumpJson(ContainerCreateOptions::defaults().toJSON()), R"({"autoRemove":false})");
    // The timeout is a signed 32-bit number. -1 is accepted and kept, 2147483648 is one above the
    // largest value and is refused instead of wrapping, and 1.5 is refused instead of being
    // rounded.
    EXPECT_EQ(outcome<ContainerStopOptions>(R"({"timeoutInSeconds":-1})"), R"({"timeoutInSeconds":-1})");
    EXPECT_EQ(outcome<ContainerStopOptions>(R"({"timeoutInSeconds":2147483648})"),
              "timeoutInSeconds: the number 2147483648 does not fit in a signed 32-bit integer");
    EXPECT_EQ(outcome<ContainerStopOptions>(R"({"timeoutInSeconds":1.5})"),
              "timeoutInSeconds: the number 1.5 is not a whole number");
    // The values of defaults() do not stand in for missing keys: an empty object throws for both
    // option types.
    EXPECT_THROW((void)decodeJson<ContainerStopOptions>("{}"), DecodingError);
    EXPECT_THROW((void)decodeJson<ContainerCreateOptions>("{}"), DecodingError);
    EXPECT_EQ(outcome<ContainerCreateOptions>(R"({"autoRemove":true})"), R"({"autoRemove":true})");
}

class PublishPortTest : public ::testing::TestWithParam<Row> {};
// Each row supplies everything after the host address. The range failures carry no key path in
// front, because they arrive as ContainerRuntimeError and not as a DecodingError.
TEST_P(PublishPortTest, ValidatesTheHostRunThenTheContainerRun) {
    EXPECT_EQ(outcome<PublishPort>(R"({"hostAddress":"0.0.0.0",)" + GetParam().json + "}"), GetParam().expected);
}
// Gives the expected output for a tcp row. The numbers are spliced in as text, and the key order
// matters because whole strings are compared.
std::string port(const std::string& hostPort, const std::string& containerPort, const std::string& count) {
    return R"({"hostAddress":"0.0.0.0","hostPort":)" + hostPort + R"(,"containerPort":)" + containerPort +
           R"(,"proto":"tcp","count":)" + count + "}";
}
// The last port of a run, port + count - 1, may not pass 65535. Port 65535 with count 1 ends at
// 65535 and is accepted; with count 2 it would end at 65536 and is refused. Port 1 with count
// 65535 ends exactly on the limit. The message names the port whose run failed, so host port 100
// with container port 65535 reports 65535. A count of 0 is refused, while a missing count reads as
// 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishPortTest,
    ::testing::Values(
        Row{"65535 count 1", R"("hostPort":65535,"containerPort":65535,"proto":"tcp","count":1)",
            port("65535", "65535", "1")},
        Row{"65535 count 2", R"("hostPort":65535,"containerPort":1,"proto":"tcp","count":2)",
            "invalid port and count: 65535, 2"},
        Row{"container run named", R"("hostPort":100,"containerPort":65535,"proto":"tcp","count":2)",
            "invalid port and count: 65535, 2"},
        Row{"1 count 65535", R"("hostPort":1,"containerPort":1,"proto":"udp","count":65535)",
            R"({"hostAddress":"0.0.0.0","hostPort":1,"containerPort":1,"proto":"udp","count":65535})"},
        Row{"count 0", R"("hostPort":8080,"containerPort":80,"proto":"tcp","count":0)",
            "invalid port and count: 8080, 0"},
        Row{"missing count is 1", R"("hostPort":8080,"containerPort":80,"proto":"tcp")", port("8080", "80", "1")},
        Row{"upper case protocol", R"("hostPort":1,"containerPort":1,"proto":"UDP")", "proto: unknown protocol: UDP"}),
    pallinor::test::CaseName());

TEST(PublishPortTest, OverlapsComparHostPortsAndProtocolsOnly) {
    const auto v4 = *Cofferly::IPAddr::parse("127.0.0.1");
    const auto any = *Cofferly::IPAddr::parse("0.0.0.0");
    using P = PublishPort;
    const auto tcp = PublishProtocol::tcp;
    // The same host port under two protocols does not collide.
    EXPECT_FALSE(hasOverlaps({P(any, 8080, 80, tcp, 1), P(any, 8080, 80, PublishProtocol::udp, 1)}));
    // The first run covers host ports 8080 to 8089 and so meets the second on its last port. The
    // differing host addresses do not keep them apart.
    EXPECT_TRUE(hasOverlaps({P(v4, 8080, 80, tcp, 10), P(any, 8089, 1, tcp, 1)}));
    // The first run ends at 8001, just before 8002. Sharing container port 80 does not count as an
    // overlap.
    EXPECT_FALSE(hasOverlaps({P(any, 8000, 80, tcp, 2), P(any, 8002, 80, tcp, 1)}));
    EXPECT_TRUE(hasOverlaps({P(any, 1, 1, tcp, 1), P(any, 1, 1, tcp, 1)}));
    EXPECT_FALSE(hasOverlaps({}));
    // Reading from text ignores case, while the raw value must match exactly, as it must when a
    // record is decoded from JSON.
    EXPECT_EQ(publishProtocolFromText("UDP"), PublishProtocol::udp);
    EXPECT_EQ(publishProtocolFromRawValue("UDP"), std::nullopt);
}

class PublishSocketTest : public ::testing::TestWithParam<Row> {};
// The row's text goes between quotes unescaped, so it must not hold characters that JSON would
// need escaped.
TEST_P(PublishSocketTest, ReadsPathsAndFileURLs) {
    const std::string json = R"({"containerPath":")" + GetParam().json + R"(","hostPath":"/tmp/h.sock"})";
    EXPECT_EQ(outcome<PublishSocket>(json), GetParam().expected);
}
// The record as written back. A path given as a file URL comes out as a plain path, so the URL
// form is not kept.
std::string socketJSON(const std::string& path) {
    return R"({"containerPath":")" + path + R"(","hostPath":"/tmp/h.sock"})";
}
// A file URL may have an empty host or localhost, and its escapes are decoded, so %20 becomes a
// space. The scheme is matched in lower case: the FILE form is taken as a path and then refused
// because it does not start with a slash. The messages quote the text as it was given.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishSocketTest,
    ::testing::Values(Row{"plain path", "/run/app.sock", socketJSON("/run/app.sock")},
                      Row{"file URL", "file:///run/app.sock", socketJSON("/run/app.sock")},
                      Row{"localhost and escape", "file://localhost/tmp/a%20b.sock", socketJSON("/tmp/a b.sock")},
                      Row{"foreign host", "file://server/tmp/x.sock",
                          "containerPath: file URL host must be empty or 'localhost': file://server/tmp/x.sock"},
                      Row{"relative", "run/app.sock",
                          "containerPath: decoded socket path must be absolute: run/app.sock"},
                      Row{"empty", "", "containerPath: decoded socket path is empty: "},
                      Row{"upper case scheme is a path", "FILE:///run/app.sock",
                          "containerPath: decoded socket path must be absolute: FILE:///run/app.sock"}),
    pallinor::test::CaseName());

TEST(PublishSocketTest, ConstructorReportsTheContainerPathFirst) {
    try {
        // Both paths are relative, so the text of the error shows which of them is checked first.
        PublishSocket(pallinor::FilePath("a.sock"), pallinor::FilePath("b.sock"), std::nullopt);
        // Reached when the constructor does not throw; without it the test would pass having
        // checked nothing.
        FAIL();
    } catch (const Cofferly::ContainerRuntimeError& error) {
        EXPECT_STREQ(error.what(), "containerPath must be absolute: a.sock");
    }
}

class AttachmentTest : public ::testing::TestWithParam<Row> {};
TEST_P(AttachmentTest, FallsBackToTheLegacyKeys) {
    EXPECT_EQ(outcome<Attachment>(R"({"network":"default","hostname":"web")" + GetParam().json + "}"),
              GetParam().expected);
}
// The output shared by the rows that end in the same attachment. The legacy address and gateway
// are read but written under the current key names.
const std::string attached =
    R"({"network":"default","hostname":"web","ipv4Address":"192.168.64.3/24","ipv4Gateway":"192.168.64.1"})";
INSTANTIATE_TEST_SUITE_P(
    Table, AttachmentTest,
    ::testing::Values(
        Row{"legacy keys", R"(,"address":"192.168.64.3/24","gateway":"192.168.64.1")", attached},
        Row{"bad current text takes legacy",
            R"(,"ipv4Address":"x","address":"192.168.64.3/24","gateway":"192.168.64.1")", attached},
        Row{"current wins", R"(,"ipv4Address":"192.168.64.3/24","address":"10.0.0.1/8","ipv4Gateway":"192.168.64.1")",
            attached},
        Row{"neither names address", R"(,"ipv4Gateway":"192.168.64.1")", "address: the key is missing"},
        Row{"mtu limits", R"(,"address":"192.168.64.3/24","gateway":"192.168.64.1","mtu":4294967296)",
            "mtu: the number 4294967296 does not fit in an unsigned 32-bit integer"},
        Row{"null mac", R"(,"address":"192.168.64.3/24","gateway":"192.168.64.1","macAddress":null,"mtu":0)",
            R"({"network":"default","hostname":"web","ipv4Address":"192.168.64.3/24","ipv4Gateway":"192.168.64.1","mtu":0})"}),
    pallinor::test::CaseName());

TEST(AttachmentConfigurationTest, OptionsAreRequired) {
    // There is no default for options, so naming the network alone is not enough.
    EXPECT_THROW((void)decodeJson<AttachmentConfiguration>(R"({"network":"n"})"), DecodingError);
    EXPECT_EQ(outcome<AttachmentConfiguration>(R"({"network":"n","options":{"hostname":""}})"),
              R"({"network":"n","options":{"hostname":""}})");
}

TEST(ContainerListFiltersTest, ExcludeAndWithoutMachines) {
    // The dollar sign inside the lookahead limits the exclusion to the whole text: ^(?!machine$)
    // rejects machine but lets machine2 through.
    EXPECT_EQ(ContainerListFilters::exclude("a.b"), "^(?!a.b$)");
    EXPECT_EQ(ContainerListFilters::exclude(""), "^(?!$)");
    EXPECT_EQ(dumpJson(ContainerListFilters::all().withoutMachines().toJSON()),
              R"x({"ids":[],"labels":{"div.azeva.ririzurud.plugin":"^(?!machine$)"}})x");
    // This filter already has a pattern for the plugin label. withoutMachines replaces that
    // pattern and leaves the ids, the status and the other label as they were.
    const ContainerListFilters builder{.ids = {"a"},
                                       .status = RuntimeStatus::running,
                                       .labels = {{"div.azeva.ririzurud.plugin", "^builder$"}, {"x", "y"}}};
    EXPECT_EQ(dumpJson(builder.withoutMachines().toJSON()),
              R"x({"ids":["a"],"status":"running","labels":{"div.azeva.ririzurud.plugin":"^(?!machine$)","x":"y"}})x");
    EXPECT_THROW((void)decodeJson<ContainerListFilters>(R"({"ids":[]})"), DecodingError);
    // A null counter reads as no value and is left out on writing.
    EXPECT_EQ(outcome<ContainerStats>(R"({"id":"c","cpuUsageUsec":null})"), R"({"id":"c"})");
}

// A name has 2 to 63 characters. Hyphen and underscore are accepted inside a name but not as its
// first character; spaces and accented letters are refused.
TEST(ManagedContainerTest, NameRule) {
    EXPECT_FALSE(ManagedContainer::nameValid("a"));
    EXPECT_TRUE(ManagedContainer::nameValid("ab"));
    EXPECT_TRUE(ManagedContainer::nameValid("web-1.test_x"));
    EXPECT_FALSE(ManagedContainer::nameValid("-web"));
    EXPECT_FALSE(ManagedContainer::nameValid("_web"));
    EXPECT_TRUE(ManagedContainer::nameValid(std::string(63, 'a')));
    EXPECT_FALSE(ManagedContainer::nameValid(std::string(64, 'a')));
    EXPECT_FALSE(ManagedContainer::nameValid("web server"));
    EXPECT_FALSE(ManagedContainer::nameValid("wéb"));
    const std::string id = ManagedContainer::generateId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, pallinor::lowercased(id));
}

TEST(ManagedContainerTest, InvalidLabelsGiveAnEmptySet) {
    // Decoding accepts the upper-case key, because the configuration does not validate its labels.
    // The container does, and one bad key empties the whole set, so the valid "ok" label is gone
    // too instead of an error being thrown.
    ContainerConfiguration config =
        decodeJson<ContainerConfiguration>(test::configurationJSON(R"(,"labels":{"Bad":"x","ok":"y"})"));
    const ManagedContainer container(config, ContainerStatus{});
    EXPECT_TRUE(container.labels().isEmpty());
    EXPECT_NO_THROW((void)container.toJSON());
}

} // namespace
} // namespace ContainerResource
