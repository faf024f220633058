/*
 * Feeds literal text to the parsers of ContainerCLI and compares the rows they return; no process
 * is started. The JSON parsers all want an array on top, but differ in what they do with an
 * incomplete element. Containers and images drop it when it has no usable id, registries fill the
 * gaps, while machines, networks and stats throw a DecodingError when a required key is absent.
 * Values that are merely optional turn into placeholder text, so most checks pin which placeholder
 * or fallback wins. The last test covers the one parser that reads shell export lines instead of
 * JSON.
 */
#include "app/container/ContainerCLIParsers.h"

#include "app/base/ByteCountText.h"
#include "app/base/DecodingError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace pallinor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The UTF-8 bytes of an em dash, the placeholder for a missing value in machine, network and
// volume rows. Container and image rows use a plain ASCII "-" instead, so the two must not be
// swapped.
const std::string dash = "\xE2\x80\x94";

TEST(ContainerCLIParsersTest, EmptyArraysGiveNoRowsAndBadTopLevelsThrow) {
    // The parsers return different row types, so each lambda reduces its result to a row count;
    // that gives them one signature and lets a single loop check them all. The stats parser also
    // needs a time, which has no bearing on these inputs.
    const std::vector<std::pair<std::string, std::function<std::size_t(std::string_view)>>> parsers = {
        {"containers",
         [](std::string_view text) {
             return ContainerCLI::parseContainers(text).size();
         }},
        {"images",
         [](std::string_view text) {
             return ContainerCLI::parseImages(text).size();
         }},
        {"registries",
         [](std::string_view text) {
             return ContainerCLI::parseRegistries(text).size();
         }},
        {"networks",
         [](std::string_view text) {
             return ContainerCLI::parseNetworks(text).size();
         }},
        {"volumes",
         [](std::string_view text) {
             return ContainerCLI::parseVolumes(text).size();
         }},
        {"machines",
         [](std::string_view text) {
             return ContainerCLI::parseMachines(text).size();
         }},
        {"stats",
         [](std::string_view text) {
             return ContainerCLI::parseStats(text, Date()).size();
         }},
    };
    for (const auto& [name, parse] : parsers) {
        EXPECT_EQ(parse("[]"), 0U) << name;
        EXPECT_THROW(parse(""), DecodingError) << name;
        EXPECT_THROW(parse("not json"), DecodingError) << name;
        // Valid JSON, but an object where an array is required: a single element is not taken as a
        // list of one.
        EXPECT_THROW(parse(R"({"id":"x"})"), DecodingError) << name;
    }
    try {
        // An element that is no object fails the whole array, even after a good one. This differs
        // from an object without a usable id, which the next test shows being skipped.
        ContainerCLI::parseContainers(R"([{"id":"a"}, 3])");
        FAIL() << "no error";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    }
}

TEST(ContainerCLIParsersTest, ContainersReadTolerantly) {
    // Five elements give three rows: the first has no id and the second has a number for one, so
    // both are dropped without an error. The others keep their input order.
    const auto rows = ContainerCLI::parseContainers(R"([
        {"configuration": {"image": {"reference": "x"}}},
        {"id": 7},
        {"id": "web", "configuration": {"image": {"reference": "nginx:1"}, "networks": [],
                                        "creationDate": "2025-01-02 04:04:05 +0100 CET"},
         "status": {"state": "running", "startedDate": "2025-01-02T03:04:05.5Z",
                    "networks": [{"network": "default"}, {"network": ""}, {"other": 1}]}},
        {"id": "odd", "configuration": {"creationDate": "yesterday", "networks": [{"network": 5}]},
         "status": {"startedDate": 12}},
        {"id": "bare", "configuration": {"creationDate": 757479845}}
    ])");
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].id, "web");
    EXPECT_EQ(rows[0].image, "nginx:1");
    // Of the three status entries, "default" and "" are joined with ", " and the one without a
    // "network" key adds nothing, which leaves the trailing separator.
    EXPECT_EQ(rows[0].networks, "default, ") << "an empty configuration list falls to the status; empty names count";
    // The offset is applied: 04:04:05 at +0100 is 03:04:05 in UTC.
    EXPECT_EQ(rows[0].created, "2025-01-02T03:04:05Z");
    // The half second of the input is read and then dropped from the text.
    EXPECT_EQ(rows[0].started, "2025-01-02T03:04:05Z");
    EXPECT_EQ(rows[0].state, "running");
    EXPECT_FALSE(rows[0].creatorCommand.has_value());

    EXPECT_EQ(rows[1].image, "-");
    // The only entry has the number 5 as its network, so no name is left and the placeholder
    // appears.
    EXPECT_EQ(rows[1].networks, "-");
    EXPECT_EQ(rows[1].created, "yesterday") << "a text no form reads is shown as it is";
    // A number is not read as a date here, whereas an unreadable text such as "yesterday" is kept.
    EXPECT_EQ(rows[1].started, "-");
    EXPECT_EQ(rows[1].state, "unknown");

    EXPECT_EQ(rows[2].created, "-") << "a numeric date";
    EXPECT_EQ(rows[2].started, "-");
    EXPECT_EQ(rows[2].state, "unknown");
    // The raw JSON is written anew, not copied from the input: two-space indent, a space before
    // each colon and sorted keys, so "configuration" comes before "id" although the input has them
    // the other way round.
    EXPECT_EQ(rows[2].rawJSON,
              "{\n  \"configuration\" : {\n    \"creationDate\" : 757479845\n  },\n  \"id\" : \"bare\"\n}");
}

TEST(ContainerCLIParsersTest, ImagesInBothShapes) {
    // One shape has a capital "Id" with "RepoDigests", the other a lower-case "id" with a
    // "configuration". The first element carries both ids and the capital one decides. The last
    // has neither and is dropped, so seven elements give six rows.
    const auto rows = ContainerCLI::parseImages(R"([
        {"Id": "sha256:0123456789abcdef", "RepoDigests": ["docker.io/library/nginx@sha256:aa"], "Created": 1735787045,
         "Size": 1500000, "id": "ignored"},
        {"Id": "short", "RepoDigests": [], "Created": "x"},
        {"Id": "at", "RepoDigests": ["@@"]},
        {"id": "abcdef0123456789abcdef", "configuration": {"name": "web:1", "creationDate": "2025-01-02T03:04:05Z",
         "descriptor": {"mediaType": "application/vnd.oci.image.index.v1+json", "size": 999,
                        "annotations": {"dev.idedo.cofferly.image.name": "web-short", "io.containerd.image.name": "c"}}},
         "variants": [{"size": 100}, {"size": 200}, {"platform": {}}]},
        {"id": "b", "configuration": {"creationDate": "2025-01-02T03:04:05.5Z", "descriptor": {"size": 0,
         "annotations": {"io.containerd.image.name": "from-containerd"}}}},
        {"id": "c", "configuration": {"creationDate": 5}, "variants": [1, {"size": 9}]},
        {"neither": true}
    ])");
    ASSERT_EQ(rows.size(), 6U);
    // Ids are cut to twelve characters with the prefix counted in: seven for "sha256:" and five of
    // the digest. A shorter id, as in the next row, stays whole.
    EXPECT_EQ(rows[0].id, "sha256:01234");
    // The name is the part of the first digest before the "@".
    EXPECT_EQ(rows[0].name, "docker.io/library/nginx");
    // Here "Created" is a number of Unix seconds: 1735787045 is this moment in UTC. The next row
    // has a text in its place and gets the placeholder.
    EXPECT_EQ(rows[0].created, "2025-01-02T03:04:05Z");
    EXPECT_EQ(rows[0].mediaType, "-");
    EXPECT_EQ(rows[0].size, "1.5 MB");
    EXPECT_EQ(rows[0].variantCount, 0);
    EXPECT_EQ(rows[1].id, "short");
    EXPECT_EQ(rows[1].name, "-");
    EXPECT_EQ(rows[1].created, "-");
    EXPECT_EQ(rows[1].size, "-");
    // With nothing but "@" signs there is no part to take as a name, so the whole text is shown.
    EXPECT_EQ(rows[2].name, "@@");

    EXPECT_EQ(rows[3].id, "abcdef012345");
    // The dev.idedo.cofferly.image.name annotation wins over both the io.containerd.image.name
    // annotation and the configuration's own name "web:1".
    EXPECT_EQ(rows[3].name, "web-short");
    EXPECT_EQ(rows[3].created, "2025-01-02T03:04:05Z");
    EXPECT_EQ(rows[3].mediaType, "application/vnd.oci.image.index.v1+json");
    EXPECT_EQ(rows[3].variantCount, 2) << "a variant without a numeric size does not count";
    // The size is the sum over the counted variants, 100 + 200, and the descriptor's 999 is
    // ignored.
    EXPECT_EQ(rows[3].size, byteCountText(300));
    EXPECT_EQ(rows[4].name, "from-containerd");
    // Image creation dates are read in whole seconds only, unlike a container's start date, where
    // ".5Z" is accepted.
    EXPECT_EQ(rows[4].created, "-") << "fractional seconds";
    // Without variants the descriptor's size is used, and a 0 there is a real size, not a missing
    // one.
    EXPECT_EQ(rows[4].size, byteCountText(0));
    EXPECT_EQ(rows[4].mediaType, "-");
    EXPECT_EQ(rows[5].created, "-") << "a numeric date";
    EXPECT_EQ(rows[5].variantCount, 0) << "variants that are not all objects count as none";
    // The unusable variants give no sum and there is no descriptor to fall back on.
    EXPECT_EQ(rows[5].size, "-");
}

TEST(ContainerCLIParsersTest, Registries) {
    // No element is dropped here, not even the empty object. The host is looked for under
    // "server", "host" and the configuration's name, and a blank value counts as absent: the first
    // element skips "  " and trims " ghcr.io ".
    const auto rows = ContainerCLI::parseRegistries(R"([
        {"server": "  ", "host": " ghcr.io ", "username": "octo", "default": true, "secure": true},
        {"isSecure": false},
        {"configuration": {"name": "quay.io"}, "isDefault": 1},
        {}
    ])");
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].host, "ghcr.io");
    // The id ends in the zero-based position, so two entries for one host would still get
    // different ids.
    EXPECT_EQ(rows[0].id, "container-registry:ghcr.io:0");
    // The parts are joined by a middle dot, written as its UTF-8 bytes.
    EXPECT_EQ(rows[0].authSummary, "octo \xC2\xB7 Default \xC2\xB7 Secure");
    EXPECT_EQ(rows[0].source, "container registry ls");
    EXPECT_EQ(rows[0].creatorCommand, ObjectCreatorCommand::container);
    EXPECT_EQ(rows[1].host, "Registry 2");
    EXPECT_EQ(rows[1].id, "container-registry:Registry 2:1");
    // An explicit false is reported as "Insecure"; when the key is absent, as in the next row,
    // nothing is said about security.
    EXPECT_EQ(rows[1].authSummary, "Insecure");
    EXPECT_EQ(rows[2].host, "quay.io");
    // The number 1 is accepted as true for "isDefault".
    EXPECT_EQ(rows[2].authSummary, "Default");
    // With no user name and no flags the summary must not be empty, so a fixed word is used.
    EXPECT_EQ(rows[3].authSummary, "Configured");
}

TEST(ContainerCLIParsersTest, MachinesSortDefaultFirstAndMarkMissingValues) {
    // The input order is c, A, b, so an unsorted result would fail the id checks below: the
    // default machine b comes first, then A and c.
    const auto rows = ContainerCLI::parseMachines(R"([
        {"id": "c", "status": "stopped", "default": false},
        {"id": "A", "status": "running", "default": false, "cpus": 2, "memory": 1500000, "diskSize": 0,
         "createdDate": "2025-01-02T03:04:05.5Z", "ipAddress": "10.0.0.2"},
        {"id": "b", "status": "running", "default": true}
    ])");
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].id, "b");
    EXPECT_TRUE(rows[0].isDefault);
    EXPECT_EQ(rows[1].id, "A");
    EXPECT_EQ(rows[2].id, "c");
    EXPECT_EQ(rows[1].cpus, "2");
    EXPECT_EQ(rows[1].memory, "1.5 MB");
    // A size of 0 is a present value and gets its own wording; only an absent one becomes the
    // dash.
    EXPECT_EQ(rows[1].diskSize, "Zero KB");
    EXPECT_EQ(rows[1].createdDate, "2025-01-02T03:04:05.5Z") << "unchanged";
    EXPECT_EQ(rows[1].ipAddress, "10.0.0.2");
    for (const std::string& value :
         {rows[2].cpus, rows[2].memory, rows[2].diskSize, rows[2].createdDate, rows[2].ipAddress}) {
        EXPECT_EQ(value, dash);
    }
    // "default" is required although cpus, memory and the other details may be missing.
    EXPECT_THROW(ContainerCLI::parseMachines(R"([{"id": "x", "status": "running"}])"), DecodingError);
}

TEST(ContainerCLIParsersTest, NetworksShowOnlyTheirStatus) {
    // The first network has its subnet only in the configuration and no status; the second has its
    // addresses in the status.
    const auto rows = ContainerCLI::parseNetworks(R"([
        {"id": "n1", "configuration": {"creationDate": "d", "labels": {}, "mode": "nat", "name": "one", "options": {},
         "plugin": "p", "ipv4Subnet": "10.0.0.0/24"}},
        {"id": "n2", "configuration": {"creationDate": "d", "labels": {}, "mode": "hostOnly", "name": "two",
         "options": {}, "plugin": "p"}, "status": {"ipv4Gateway": "10.1.0.1", "ipv4Subnet": "10.1.0.0/24"}}
    ])");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].name, "one");
    EXPECT_EQ(rows[0].ipv4Subnet, dash) << "the configuration's subnet is not shown";
    EXPECT_EQ(rows[0].ipv4Gateway, dash);
    EXPECT_EQ(rows[0].ipv6Subnet, dash);
    EXPECT_EQ(rows[1].mode, "hostOnly");
    EXPECT_EQ(rows[1].ipv4Subnet, "10.1.0.0/24");
    EXPECT_EQ(rows[1].ipv4Gateway, "10.1.0.1");
    EXPECT_EQ(rows[1].ipv6Subnet, dash);
    // A configuration holding only a name is rejected as a whole; no row with gaps is made.
    EXPECT_THROW(ContainerCLI::parseNetworks(R"([{"id": "n", "configuration": {"name": "n"}}])"), DecodingError);
}

TEST(ContainerCLIParsersTest, Volumes) {
    // The "size" option wins over "sizeInBytes": volume a shows "10G" as written and not its 5
    // bytes.
    const auto rows = ContainerCLI::parseVolumes(R"([
        {"id": "a", "configuration": {"driver": "local", "name": "a", "options": {"size": "10G"}, "sizeInBytes": 5,
         "labels": {"k": "v", "j": "w"}}},
        {"id": "b", "configuration": {"driver": "local", "name": "b", "sizeInBytes": 1073741824}},
        {"id": "c", "configuration": {"driver": "local", "name": "c"}}
    ])");
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].size, "10G");
    // Labels are ordered by key, so j comes before k although the input has them reversed.
    EXPECT_EQ(rows[0].labelsDisplay, "j=w, k=v");
    // Units are decimal: 1073741824 bytes divided by 10^9 is 1.07 GB, not 1 GB.
    EXPECT_EQ(rows[1].size, "1.07 GB");
    EXPECT_EQ(rows[1].labelsDisplay, dash);
    EXPECT_EQ(rows[2].size, dash);
}

TEST(ContainerCLIParsersTest, StatsShareTheirTimeButNotTheirIds) {
    // A template whose upper-case "ID" is replaced for each container; the search is
    // case-sensitive, so the key "id" stays intact. The counters run from 1 to 8 without repeats,
    // so that a value read from the wrong key would show.
    const std::string sample = R"({"id": "ID", "blockReadBytes": 1, "blockWriteBytes": 2, "cpuUsageUsec": 3,
        "memoryLimitBytes": 4, "memoryUsageBytes": 5, "networkRxBytes": 6, "networkTxBytes": 7, "numProcesses": 8})";
    std::string web = sample;
    web.replace(web.find("ID"), 2, "web");
    std::string job = sample;
    job.replace(job.find("ID"), 2, "job");
    const Date at = Date::fromUnixSeconds(1736933412);
    // The caller supplies the time, and every sample of one call gets the same one.
    const auto samples = ContainerCLI::parseStats("[" + web + "," + job + "]", at);
    ASSERT_EQ(samples.size(), 2U);
    EXPECT_EQ(samples[0].containerID, "web");
    EXPECT_EQ(samples[1].containerID, "job");
    EXPECT_EQ(samples[0].timestamp, at);
    EXPECT_EQ(samples[1].timestamp, at);
    // The sample's id is its own and does not come from the shared time.
    EXPECT_NE(samples[0].id, samples[1].id);
    EXPECT_EQ(samples[1].blockReadBytes, 1);
    EXPECT_EQ(samples[1].networkTxBytes, 7);
    EXPECT_EQ(samples[1].numProcesses, 8);
    EXPECT_THROW(ContainerCLI::parseStats(R"([{"id": "x"}])", at), DecodingError);
}

TEST(ContainerCLIParsersTest, EnvironmentListing) {
    // Lines without "=" and lines starting with "#" are skipped, even when the comment contains
    // "=". A "declare -x" or "export" prefix is removed, and the result is ordered by key, not by
    // input.
    const auto variables = ContainerCLI::parseEnvironmentVariables("declare -x PATH=\"/usr/bin:/bin\"\n"
                                                                   "  export NAME='it s'\n"
                                                                   "# comment=1\n"
                                                                   "no equals sign\n"
                                                                   "\n"
                                                                   "=empty key\n"
                                                                   "declare -x QUOTE=\"\n"
                                                                   "declare -x ESC=\"a\\\"b\"\n"
                                                                   "\tB = x \n");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const SystemEnvVar& variable : variables) {
        pairs.emplace_back(variable.key, variable.value);
    }
    // An empty key is kept and sorts first. For B the line's outer blanks and the blank after the
    // key go, but the one after "=" stays in the value. For ESC the outer quotes go while the
    // inner backslash stays, and a lone quote, as in QUOTE, gives an empty value.
    EXPECT_THAT(pairs, ElementsAre(std::pair<std::string, std::string>{"", "empty key"},
                                   std::pair<std::string, std::string>{"B", " x"},
                                   std::pair<std::string, std::string>{"ESC", "a\\\"b"},
                                   std::pair<std::string, std::string>{"NAME", "it s"},
                                   std::pair<std::string, std::string>{"PATH", "/usr/bin:/bin"},
                                   std::pair<std::string, std::string>{"QUOTE", ""}));
    // Ids tell variables apart independently of their keys.
    EXPECT_NE(variables[0].id, variables[1].id);
}

} // namespace
} // namespace pallinor
