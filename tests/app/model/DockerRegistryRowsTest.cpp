/*
 * Checks how registry rows are built from two sources: the decoded docker info payload and the
 * text of a docker config file. Two parameterized suites flatten the rows into short lines and
 * compare id, host, summary and order in one step. Separate tests then look at what the lines
 * leave out, namely the source label and the exact rawJSON text. That includes the rule that
 * credentials from the config do not reach rawJSON.
 */
#include "app/model/DockerRegistryRows.h"

#include "app/base/DecodingError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The rows as "id | host | summary" lines, so a table row reads as what the page shows.
std::vector<std::string> described(const std::vector<RegistryRow>& rows) {
    std::vector<std::string> lines;
    for (const RegistryRow& row : rows) {
        EXPECT_EQ(row.creatorCommand, ObjectCreatorCommand::docker);
        lines.push_back(row.id + " | " + row.host + " | " + row.authSummary);
    }
    return lines;
}

DockerRegistryIndexConfig indexConfig(std::string name, std::vector<std::string> mirrors, bool secure, bool official) {
    return {.name = std::move(name), .mirrors = std::move(mirrors), .secure = secure, .official = official};
}

// An info payload and the lines expected from it, in order; an empty list means that no row may
// appear.
struct InfoCase {
    std::string name;
    DockerInfoPayload info;
    std::vector<std::string> rows;
};

class DockerInfoRegistryRowsTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(DockerInfoRegistryRowsTest, RowsAndSummaries) {
    EXPECT_EQ(described(dockerInfoRegistryRows(GetParam().info)), GetParam().rows);
}

// Builds a payload with only the fields the rows depend on. The address is set by default, so
// cases with indexes also show that it adds no row of its own beside them; passing std::nullopt
// removes it.
DockerInfoPayload withIndexes(std::map<std::string, DockerRegistryIndexConfig> indexes,
                              std::optional<std::string> address = "https://index.docker.io/v1/") {
    DockerInfoPayload info;
    info.indexServerAddress = std::move(address);
    info.registryConfig.indexConfigs = std::move(indexes);
    return info;
}

// The id takes the map key, while the host takes the configured name or, if that is empty, the
// key. Rows follow key order, so b, a, c come out as a, b, c. The summary joins its parts with a
// middle dot, written as the UTF-8 bytes C2 B7, and leaves out a mirror count of zero. The index
// server gives a row only when there are no indexes and the address is not blank after trimming.
INSTANTIATE_TEST_SUITE_P(
    Table, DockerInfoRegistryRowsTest,
    ::testing::Values(
        InfoCase{"empty_name_gives_the_key",
                 withIndexes({{"mirror.local", indexConfig("", {}, false, false)}}),
                 {"docker-info:mirror.local | mirror.local | Insecure"}},
        InfoCase{"mirror_counts_and_key_order",
                 withIndexes({{"b", indexConfig("two", {"m1", "m2"}, true, false)},
                              {"a", indexConfig("one", {"m1"}, false, false)},
                              {"c", indexConfig("none", {}, true, false)}}),
                 {"docker-info:a | one | Insecure \xC2\xB7 1 mirror", "docker-info:b | two | Secure \xC2\xB7 2 mirrors",
                  "docker-info:c | none | Secure"}},
        InfoCase{"official_secure_one_mirror",
                 withIndexes({{"docker.io", indexConfig("docker.io", {"https://m.example/"}, true, true)}}),
                 {"docker-info:docker.io | docker.io | Official \xC2\xB7 Secure \xC2\xB7 1 mirror"}},
        InfoCase{"padded_index_server_address",
                 withIndexes({}, "  https://index.docker.io/v1/ \n"),
                 {"docker-info-index:https://index.docker.io/v1/ | https://index.docker.io/v1/ | Index server"}},
        InfoCase{"blank_index_server_address", withIndexes({}, " \t "), {}},
        InfoCase{"no_index_server_address", withIndexes({}, std::nullopt), {}},
        InfoCase{"indexes_hide_the_index_server",
                 withIndexes({{"k", indexConfig("k", {}, true, false)}}),
                 {"docker-info:k | k | Secure"}}),
    test::CaseName());

// With an index present, rawJSON keeps the address as reported, so " x " retains its spaces. The
// fallback row for the index server writes the trimmed address instead. The expected texts also
// fix the layout: sorted keys, two-space indentation, a space on both sides of the colon, and
// slashes escaped as \/.
TEST(DockerInfoRegistryRowsRawTest, IndexRowsShowTheAddressAsReportedAndTheConfiguration) {
    const auto rows =
        dockerInfoRegistryRows(withIndexes({{"docker.io", indexConfig("docker.io", {"m"}, true, true)}}, " x "));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, "docker info");
    EXPECT_EQ(rows[0].rawJSON, "{\n  \"IndexConfig\" : {\n    \"Mirrors\" : [\n      \"m\"\n    ],\n"
                               "    \"Name\" : \"docker.io\",\n    \"Official\" : true,\n    \"Secure\" : true\n  },\n"
                               "  \"IndexServerAddress\" : \" x \",\n  \"host\" : \"docker.io\"\n}");
    const auto fallback = dockerInfoRegistryRows(withIndexes({}, " https://i.example/v1/ "));
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].rawJSON, "{\n  \"IndexServerAddress\" : \"https:\\/\\/i.example\\/v1\\/\"\n}");
}

// The config is given as raw text because dockerConfigRegistryRows does the parsing itself.
struct ConfigCase {
    std::string name;
    std::string config;
    std::vector<std::string> rows;
};

class DockerConfigRegistryRowsTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(DockerConfigRegistryRowsTest, RowsAndSummaries) {
    EXPECT_EQ(described(dockerConfigRegistryRows(GetParam().config)), GetParam().rows);
}

// A non-empty helper for the host comes before the common credsStore, and an empty helper counts
// as none. "Stored auth" and "Identity token" need non-empty text, so "" and 7 add nothing, and a
// host with no parts at all reads "Configured". Hosts under auths come first, then helper-only
// hosts in key order, so z, a, h, e with h already in auths adds just a and z. One non-string
// helper value discards the whole credHelpers object, including the valid entry for h.
INSTANTIATE_TEST_SUITE_P(
    Table, DockerConfigRegistryRowsTest,
    ::testing::Values(ConfigCase{"helper_wins_over_the_store",
                                 R"({"auths":{"h":{}},"credHelpers":{"h":"pass"},"credsStore":"secretservice"})",
                                 {"docker-config-auths:h | h | Helper: pass"}},
                      ConfigCase{"empty_helper_falls_back_to_the_store",
                                 R"({"auths":{"h":{"auth":"eDp5"}},"credHelpers":{"h":""},"credsStore":"desktop"})",
                                 {"docker-config-auths:h | h | Credential store: desktop \xC2\xB7 Stored auth"}},
                      ConfigCase{"stored_auth_and_identity_token",
                                 R"({"auths":{"h":{"auth":"eDp5","identitytoken":"t"}}})",
                                 {"docker-config-auths:h | h | Stored auth \xC2\xB7 Identity token"}},
                      ConfigCase{"nothing_at_all_is_configured",
                                 R"({"auths":{"h":{"auth":"","identitytoken":7},"n":null}})",
                                 {"docker-config-auths:h | h | Configured", "docker-config-auths:n | n | Configured"}},
                      ConfigCase{"a_host_in_both_gives_one_row_helpers_after_auths",
                                 R"({"credHelpers":{"z":"ecr","a":"gcr","h":"pass","e":""},"auths":{"h":{}}})",
                                 {"docker-config-auths:h | h | Helper: pass",
                                  "docker-config-helpers:a | a | Helper: gcr",
                                  "docker-config-helpers:z | z | Helper: ecr"}},
                      ConfigCase{"helpers_with_a_non_string_value_count_as_absent",
                                 R"({"auths":{"h":{}},"credHelpers":{"h":"pass","x":1}})",
                                 {"docker-config-auths:h | h | Configured"}},
                      ConfigCase{"a_store_alone_gives_no_row", R"({"credsStore":"desktop","auths":[]})", {}},
                      ConfigCase{"top_level_array", R"([{"auths":{"h":{}}}])", {}}),
    test::CaseName());

// Credential fields are removed at every depth tried here, including an object inside a list,
// while neighbours such as "email" and "k" stay. The summary still reports the stored auth and
// identity token, so it has to be worked out from the values before they are removed.
TEST(DockerConfigRegistryRowsRawTest, RawJSONHoldsNoCredentialButKeepsTheRest) {
    const auto rows = dockerConfigRegistryRows(R"({"auths":{"h":{
        "auth":"QVVUSA==","identitytoken":"IDTOKEN","password":"PASSWORD","registrytoken":"REGTOKEN",
        "email":"me@example.org","nested":{"Secret":"NESTEDSECRET","list":[{"AccessToken":"LISTTOKEN","k":"v"}]}}},
        "credsStore":"desktop"})");
    ASSERT_EQ(rows.size(), 1u);
    // Searches for the values themselves, so a credential that turned up under another key would
    // be noticed too.
    for (const char* secret : {"QVVUSA", "IDTOKEN", "PASSWORD", "REGTOKEN", "NESTEDSECRET", "LISTTOKEN"}) {
        EXPECT_THAT(rows[0].rawJSON, Not(HasSubstr(secret)));
    }
    EXPECT_EQ(rows[0].authSummary, "Credential store: desktop \xC2\xB7 Stored auth \xC2\xB7 Identity token");
    // In a row from auths, credHelper is written as null when the host has no helper. The
    // helper-only row further down has no auth key.
    EXPECT_EQ(rows[0].rawJSON,
              "{\n  \"auth\" : {\n    \"email\" : \"me@example.org\",\n    \"nested\" : {\n"
              "      \"list\" : [\n        {\n          \"k\" : \"v\"\n        }\n      ]\n    }\n  },\n"
              "  \"credHelper\" : null,\n  \"credsStore\" : \"desktop\",\n  \"host\" : \"h\"\n}");
    EXPECT_EQ(rows[0].source, "docker config auths");
    const auto helperOnly = dockerConfigRegistryRows(R"({"credHelpers":{"ghcr.io":"pass"}})");
    ASSERT_EQ(helperOnly.size(), 1u);
    EXPECT_EQ(helperOnly[0].source, "docker config credHelpers");
    EXPECT_EQ(helperOnly[0].rawJSON, "{\n  \"credHelper\" : \"pass\",\n  \"host\" : \"ghcr.io\"\n}");
}

// The text breaks off after a key, so it is not JSON and the reader's exception passes through to
// the caller. Valid JSON of an unexpected shape, like the top-level array in the table above,
// gives no rows instead.
TEST(DockerConfigRegistryRowsRawTest, TextThatIsNotJSONThrowsTheReadersError) {
    EXPECT_THROW(dockerConfigRegistryRows("{\"auths\": "), DecodingError);
}

} // namespace
} // namespace pallinor
