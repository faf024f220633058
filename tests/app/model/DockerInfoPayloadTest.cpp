/*
 * Decodes the reply of docker info into plugin lists, the index server address and the registry
 * configuration, and checks the small types built around docker plugins and search hits. Absent
 * top-level parts fall back to empty values, but a part that is present must be well formed or the
 * whole reply fails, which a parameterized table verifies by error kind and path. Plugin lists
 * pass through DockerPluginSnapshot, whose constructor sorts them, so comparisons do not depend on
 * the order in the reply. The last tests cover the texts of plugin types and the trimming,
 * equality and hashing of search rows.
 */
#include "app/model/DockerInfoPayload.h"
#include "app/base/DecodingError.h"
#include "app/base/JsonReader.h"
#include "app/model/DockerSearchRow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Kind = DecodingError::Kind;
using Names = std::vector<std::string>;

// Goes through the same three checks twice, once with the keys absent and once with them null,
// because both must lead to the same fallbacks.
TEST(DockerInfoPayloadTest, EmptyObjectGivesTheFallbacks) {
    const auto info = decodeJson<DockerInfoPayload>("{}");
    EXPECT_TRUE(info.plugins.valuesByType().empty());
    EXPECT_EQ(info.indexServerAddress, std::nullopt);
    EXPECT_EQ(info.registryConfig, DockerRegistryConfigSnapshot::empty());
    const auto nulls =
        decodeJson<DockerInfoPayload>(R"({"Plugins":null,"IndexServerAddress":null,"RegistryConfig":null})");
    EXPECT_TRUE(nulls.plugins.valuesByType().empty());
    EXPECT_EQ(nulls.indexServerAddress, std::nullopt);
    EXPECT_EQ(nulls.registryConfig, DockerRegistryConfigSnapshot::empty());
}

// Sorting by code point puts capitals before small letters, so zeta, Alpha, alpha, Alpha becomes
// Alpha, Alpha, alpha, zeta, and duplicates stay. Type names are case-sensitive too: "Network" and
// "network" remain separate entries. A type whose list is null keeps its key with an empty list.
// Keys the payload does not use, such as "Runtimes", are passed over.
TEST(DockerInfoPayloadTest, PluginListsAreSortedByCodePointAndNullListsAreEmpty) {
    const auto info = decodeJson<DockerInfoPayload>(
        R"({"ID":"x","Containers":3,"ServerVersion":"20.10.24","Driver":"vfs",
            "Plugins":{"Volume":["local"],"Network":["host","null","bridge"],"Log":null,
                       "Authorization":null,"network":["zeta","Alpha","alpha","Alpha"]},
            "IndexServerAddress":"https://index.docker.io/v1/",
            "RegistryConfig":{"AllowNondistributableArtifactsCIDRs":null,
                              "InsecureRegistryCIDRs":["::1/128","127.0.0.0/8"],
                              "IndexConfigs":{"docker.io":{"Name":"docker.io","Mirrors":[],"Secure":true,"Official":true},
                                              "reg.local:5000":{"Name":"reg.local:5000","Mirrors":["m1"],"Secure":false,"Official":false}},
                              "Mirrors":["https://mirror.example"]},
            "Runtimes":{"runc":{"path":"runc"}},"Warnings":["No swap limit support"]})");
    const DockerPluginSnapshot::ValuesByType expected{{"Authorization", {}},
                                                      {"Log", {}},
                                                      {"Network", {"bridge", "host", "null"}},
                                                      {"Volume", {"local"}},
                                                      {"network", {"Alpha", "Alpha", "alpha", "zeta"}}};
    EXPECT_EQ(info.plugins.valuesByType(), expected);
    EXPECT_EQ(info.indexServerAddress, "https://index.docker.io/v1/");
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the comma
    // inside the braces. These addresses stay in the order of the reply, unlike the plugin lists.
    EXPECT_EQ(info.registryConfig.insecureRegistryCIDRs, (Names{"::1/128", "127.0.0.0/8"}));
    EXPECT_EQ(info.registryConfig.mirrors, Names{"https://mirror.example"});
    ASSERT_EQ(info.registryConfig.indexConfigs.size(), 2U);
    EXPECT_EQ(info.registryConfig.indexConfigs.at("docker.io"),
              (DockerRegistryIndexConfig{"docker.io", {}, true, true}));
    EXPECT_EQ(info.registryConfig.indexConfigs.at("reg.local:5000"),
              (DockerRegistryIndexConfig{"reg.local:5000", {"m1"}, false, false}));
}

// Because the constructor sorts, two snapshots made from the same names in different order are
// equal. The second check keeps a known type with an empty list distinct from no types at all.
TEST(DockerInfoPayloadTest, SnapshotsAreOnlyMadeSorted) {
    EXPECT_EQ(DockerPluginSnapshot({{"Log", {"syslog", "Local", "json-file"}}}),
              DockerPluginSnapshot({{"Log", {"Local", "json-file", "syslog"}}}));
    EXPECT_NE(DockerPluginSnapshot(DockerPluginSnapshot::ValuesByType{{"Log", {}}}), DockerPluginSnapshot());
}

// A bad reply with the error kind and key path it must produce; an empty path stands for the reply
// as a whole.
struct PayloadFailureCase {
    std::string name;
    std::string text;
    Kind kind;
    std::string path;
};

class DockerInfoPayloadFailureTest : public ::testing::TestWithParam<PayloadFailureCase> {};

// One bad part is enough to lose the entire reply: no payload with the remaining parts is
// returned. The caught error is inspected by hand because both its kind and its path matter.
TEST_P(DockerInfoPayloadFailureTest, FailsTheWholeReply) {
    try {
        decodeJson<DockerInfoPayload>(GetParam().text);
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// A valid fragment without outer braces, for cases where some other key of RegistryConfig is at
// fault. It has to be defined before the table, which copies it into its texts during
// initialization.
const std::string indexConfigsJson =
    R"("IndexConfigs":{"docker.io":{"Name":"docker.io","Mirrors":[],"Secure":true,"Official":true}})";

// RegistryConfig may be missing or null as a whole, but once it is an object its
// InsecureRegistryCIDRs, Mirrors and IndexConfigs are required. Null counts as valueNotFound
// there, in contrast to a null plugin list, which is accepted. Null or a number inside a plugin
// list is still an error, and its position is given as in "Plugins.Volume[1]". A map key goes into
// the path unquoted, so the dot in "docker.io" looks the same as a separator.
const std::vector<PayloadFailureCase> payloadFailureCases{
    {"plugins_not_an_object", R"({"Plugins":["local"]})", Kind::typeMismatch, "Plugins"},
    {"plugin_list_holding_a_number", R"({"Plugins":{"Volume":["local",1]}})", Kind::typeMismatch, "Plugins.Volume[1]"},
    {"plugin_list_holding_null", R"({"Plugins":{"Volume":[null]}})", Kind::valueNotFound, "Plugins.Volume[0]"},
    {"index_server_address_not_text", R"({"IndexServerAddress":1})", Kind::typeMismatch, "IndexServerAddress"},
    {"registry_config_without_mirrors",
     R"({"Plugins":{"Volume":["local"]},"RegistryConfig":{"InsecureRegistryCIDRs":[],)" + indexConfigsJson + "}}",
     Kind::keyNotFound, "RegistryConfig.Mirrors"},
    {"registry_config_with_null_cidrs",
     R"({"RegistryConfig":{"InsecureRegistryCIDRs":null,)" + indexConfigsJson + R"(,"Mirrors":[]}})", Kind::valueNotFound,
     "RegistryConfig.InsecureRegistryCIDRs"},
    {"registry_config_without_index_configs", R"({"RegistryConfig":{"InsecureRegistryCIDRs":[],"Mirrors":[]}})",
     Kind::keyNotFound, "RegistryConfig.IndexConfigs"},
    {"index_config_with_null_mirrors",
     R"({"RegistryConfig":{"InsecureRegistryCIDRs":[],"Mirrors":[],"IndexConfigs":{"docker.io":{"Name":"docker.io","Mirrors":null,"Secure":true,"Official":true}}}})",
     Kind::valueNotFound, "RegistryConfig.IndexConfigs.docker.io.Mirrors"},
    {"index_config_without_official",
     R"({"RegistryConfig":{"InsecureRegistryCIDRs":[],"Mirrors":[],"IndexConfigs":{"d":{"Name":"d","Mirrors":[],"Secure":true}}}})",
     Kind::keyNotFound, "RegistryConfig.IndexConfigs.d.Official"},
    {"index_config_secure_as_text",
     R"({"RegistryConfig":{"InsecureRegistryCIDRs":[],"Mirrors":[],"IndexConfigs":{"d":{"Name":"d","Mirrors":[],"Secure":"true","Official":false}}}})",
     Kind::typeMismatch, "RegistryConfig.IndexConfigs.d.Secure"},
    {"registry_config_not_an_object", R"({"RegistryConfig":"none"})", Kind::typeMismatch, "RegistryConfig"},
    {"reply_not_an_object", "[]", Kind::typeMismatch, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, DockerInfoPayloadFailureTest, ::testing::ValuesIn(payloadFailureCases), test::CaseName());

// Lookup is case-sensitive and gives no value for other text, so the engine's own spelling
// "Network" is not a raw value. The loop then fixes both the spellings and the order of
// allDockerPluginTypes: network, volume, log.
TEST(DockerPluginTypeTest, IsBuiltOnlyFromItsExactText) {
    EXPECT_EQ(dockerPluginTypeFromRawValue("log"), DockerPluginType::log);
    EXPECT_EQ(dockerPluginTypeFromRawValue("network"), DockerPluginType::network);
    EXPECT_EQ(dockerPluginTypeFromRawValue("volume"), DockerPluginType::volume);
    EXPECT_EQ(dockerPluginTypeFromRawValue("Network"), std::nullopt);
    EXPECT_EQ(dockerPluginTypeFromRawValue("LOG"), std::nullopt);
    std::vector<std::string> raw;
    std::vector<std::string> engine;
    for (DockerPluginType type : allDockerPluginTypes) {
        raw.emplace_back(rawValue(type));
        engine.emplace_back(engineTypeName(type));
    }
    EXPECT_EQ(raw, (Names{"network", "volume", "log"}));
    EXPECT_EQ(engine, (Names{"Network", "Volume", "Log"}));
}

// Hits as `docker search --format json` prints them, once the runner has read their values.
TEST(DockerSearchRowTest, HitsFromSearchOutput) {
    // The space and line break around the name are trimmed before it becomes both name and id.
    const DockerSearchRow official(" nginx\n", "Official build of Nginx.", true, 20777);
    const DockerSearchRow community("bitnami/nginx", "Bitnami container image for NGINX", false, 199);
    EXPECT_EQ(official.id, "nginx");
    EXPECT_EQ(official.name, "nginx");
    EXPECT_EQ(official.officialSortKey(), 1);
    EXPECT_EQ(community.officialSortKey(), 0);

    // Differs from community only in its star count, 200 against 199, which must be enough to make
    // the rows unequal.
    const DockerSearchRow moreStars("bitnami/nginx", "Bitnami container image for NGINX", false, 200);
    EXPECT_NE(community, moreStars);
    // Four rows go in and three remain: the last one equals official once the name of official has
    // been trimmed. This works only if equal rows also have equal hashes.
    const std::unordered_set<DockerSearchRow> hits{official, community, moreStars,
                                                   DockerSearchRow("nginx", "Official build of Nginx.", true, 20777)};
    EXPECT_EQ(hits.size(), 3U);
}

} // namespace
} // namespace pallinor
