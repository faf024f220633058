/*
 * Pins down how JSON text becomes Network, Volume, Machine, ContainerStatsPayload and SystemStatus
 * values, and how some of these are written back. A table of bad documents drives one
 * parameterized test, which runs the decode function of a case on its text and compares the kind
 * and path of the DecodingError it gets. The plain tests after the table cover accepted input:
 * missing or null optionals, unknown keys and whole numbers. Two shared JSON fragments supply
 * valid fields, so a case can fail on just the key it is about. The last test compares exact
 * encoder output, so key order matters there.
 */
#include "app/base/DecodingError.h"
#include "app/base/JsonReader.h"
#include "app/base/JsonWriter.h"
#include "app/model/ContainerStatsPayload.h"
#include "app/model/Machine.h"
#include "app/model/Network.h"
#include "app/model/SystemStatus.h"
#include "app/model/Volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Kind = DecodingError::Kind;

// A bare key and value without outer braces, to be spliced into an object next to other keys. Its
// inner keys stand in the order in which the encoder writes them, because the encoding test at the
// end compares against this same text; reordering them would still decode but break that
// comparison.
const std::string networkConfiguration =
    R"("configuration":{"creationDate":"2025-01-15T09:30:12Z","labels":{},"mode":"nat","name":"default","options":{},"plugin":"container-network-vmnet"})";
// Seven counters with distinct values from 1 to 7, so a field read from the wrong key shows up as
// a wrong number. The id and numProcesses keys are left out for each user to add or omit.
const std::string stats =
    R"("blockReadBytes":1,"blockWriteBytes":2,"cpuUsageUsec":3,"memoryLimitBytes":4,"memoryUsageBytes":5,"networkRxBytes":6,"networkTxBytes":7)";

// Gives the list decode the plain signature that FailureCase::decode holds. The decoded vector is
// dropped, since the cases that use this expect an exception and have no result to look at.
template<class T>
void decodeList(const std::string& text) {
    decodeJson<std::vector<T>>(text);
}

// One bad document and the error it must give. The decode function is part of the case, so a
// single table can cover several record types. The path joins object keys with dots and puts array
// positions in brackets, as in "[0].configuration.labels"; it is empty when the document itself is
// at fault.
struct FailureCase {
    std::string name;
    std::function<void(const std::string&)> decode;
    std::string text;
    Kind kind;
    std::string path;
};

class ContainerCLIRecordFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Uses try and catch instead of EXPECT_THROW because the kind and path of the caught error are
// compared too. An exception of another type is not caught here and GoogleTest reports it as a
// failure.
TEST_P(ContainerCLIRecordFailureTest, FailsTheWholeDocumentNamingTheKey) {
    try {
        GetParam().decode(GetParam().text);
        // Reached only when the decode returned normally, which means that the bad document was
        // accepted.
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// Kinds separate the causes: an absent key is keyNotFound, null in a required place is
// valueNotFound, and a value of the wrong JSON type is typeMismatch. A number that does not fit
// the integer field is dataCorrupted, as with 1.5, or with 9223372036854775808, which is one more
// than the largest signed 64-bit value. Text that is not JSON is dataCorrupted as well, with an
// empty path. Entries here concatenate networkConfiguration and stats, so those strings must stay
// defined above: objects in one source file are initialized in order of definition.
const std::vector<FailureCase> failureCases{
    {"network_without_labels", decodeList<Network>,
     R"([{"id":"n","configuration":{"creationDate":"d","mode":"nat","name":"n","options":{},"plugin":"p"}}])",
     Kind::keyNotFound, "[0].configuration.labels"},
    {"network_without_options", decodeList<Network>,
     R"([{"id":"n","configuration":{"creationDate":"d","labels":{},"mode":"nat","name":"n","plugin":"p"}}])",
     Kind::keyNotFound, "[0].configuration.options"},
    {"network_without_plugin", decodeList<Network>,
     R"([{"id":"n","configuration":{"creationDate":"d","labels":{},"mode":"nat","name":"n","options":{}}}])",
     Kind::keyNotFound, "[0].configuration.plugin"},
    {"network_creation_date_as_a_number", decodeList<Network>,
     R"([{"id":"n","configuration":{"creationDate":758626212.5,"labels":{},"mode":"nat","name":"n","options":{},"plugin":"p"}}])",
     Kind::typeMismatch, "[0].configuration.creationDate"},
    {"network_label_that_is_not_text", decodeList<Network>,
     R"([{"id":"n","configuration":{"creationDate":"d","labels":{"a":1},"mode":"nat","name":"n","options":{},"plugin":"p"}}])",
     Kind::typeMismatch, "[0].configuration.labels.a"},
    {"network_id_null", decodeList<Network>, "[{\"id\":null," + networkConfiguration + "}]", Kind::valueNotFound,
     "[0].id"},
    {"network_optional_subnet_of_wrong_type", decodeList<Network>,
     "[{\"id\":\"n\"," + networkConfiguration + ",\"status\":{\"ipv4Subnet\":5}}]", Kind::typeMismatch,
     "[0].status.ipv4Subnet"},
    {"one_bad_element_fails_the_list", decodeList<Network>,
     "[{\"id\":\"a\"," + networkConfiguration + "},{\"id\":\"b\"}]", Kind::keyNotFound, "[1].configuration"},
    {"volume_without_driver", decodeList<Volume>, R"([{"id":"v","configuration":{"name":"v"}}])", Kind::keyNotFound,
     "[0].configuration.driver"},
    {"volume_without_name", decodeList<Volume>, R"([{"id":"v","configuration":{"driver":"local"}}])", Kind::keyNotFound,
     "[0].configuration.name"},
    {"volume_size_with_a_fraction", decodeList<Volume>,
     R"([{"id":"v","configuration":{"driver":"local","name":"v","sizeInBytes":1.5}}])", Kind::dataCorrupted,
     "[0].configuration.sizeInBytes"},
    {"machine_without_default", decodeList<Machine>, R"([{"id":"m","status":"running"}])", Kind::keyNotFound,
     "[0].default"},
    {"machine_default_as_text", decodeList<Machine>, R"([{"id":"m","status":"running","default":"true"}])",
     Kind::typeMismatch, "[0].default"},
    {"machine_default_as_a_number", decodeList<Machine>, R"([{"id":"m","status":"running","default":1}])",
     Kind::typeMismatch, "[0].default"},
    {"machine_cpus_as_text", decodeList<Machine>, R"([{"id":"m","status":"running","default":true,"cpus":"4"}])",
     Kind::typeMismatch, "[0].cpus"},
    {"machine_memory_with_a_fraction", decodeList<Machine>,
     R"([{"id":"m","status":"running","default":true,"memory":1024.5}])", Kind::dataCorrupted, "[0].memory"},
    {"machine_disk_beyond_64_bits", decodeList<Machine>,
     R"([{"id":"m","status":"running","default":true,"diskSize":9223372036854775808}])", Kind::dataCorrupted,
     "[0].diskSize"},
    {"stats_id_under_containerID", decodeList<ContainerStatsPayload>,
     "[{" + stats + ",\"containerID\":\"c\",\"numProcesses\":1}]", Kind::keyNotFound, "[0].id"},
    {"stats_without_numProcesses", decodeList<ContainerStatsPayload>, "[{" + stats + ",\"id\":\"c\"}]",
     Kind::keyNotFound, "[0].numProcesses"},
    {"status_without_status", [](const std::string& text) { decodeJson<SystemStatus>(text); }, R"({"state":"running"})",
     Kind::keyNotFound, "status"},
    {"status_of_wrong_type", [](const std::string& text) { decodeJson<SystemStatus>(text); }, R"({"status":true})",
     Kind::typeMismatch, "status"},
    {"object_where_a_list_is_printed", decodeList<Volume>, R"({"id":"v"})", Kind::typeMismatch, ""},
    {"error_message_instead_of_json", decodeList<Machine>, "Error: the service is not running", Kind::dataCorrupted,
     ""},
};

// Runs the test once per table entry. GoogleTest requires the generated names to be unique within
// the suite and to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ContainerCLIRecordFailureTest, ::testing::ValuesIn(failureCases), test::CaseName());

// Spaces around and inside the brackets make no difference: " [ ] " is as empty as "[]".
TEST(ContainerCLIRecordsTest, EmptyArrayDecodesToAnEmptyList) {
    EXPECT_TRUE(decodeJson<std::vector<Network>>("[]").empty());
    EXPECT_TRUE(decodeJson<std::vector<ContainerStatsPayload>>(" [ ] ").empty());
}

// Four networks step through the states of status: absent in a, null in b, an empty object in c,
// and partly filled in d. Absent and null both give no status, whereas {} gives a status whose
// fields are empty. Network d also carries an unknown key, "extra", which must not disturb the
// decode.
TEST(ContainerCLIRecordsTest, NetworkStatusIsOptionalAndItsFieldsToo) {
    const auto networks = decodeJson<std::vector<Network>>(
        "[{\"id\":\"a\"," + networkConfiguration + "},{\"id\":\"b\",\"status\":null," + networkConfiguration +
        "},{\"id\":\"c\"," + networkConfiguration +
        ",\"status\":{}},{\"id\":\"d\",\"extra\":[1],\"status\":{\"ipv4Gateway\":\"192.168.64.1\",\"ipv4Subnet\":"
        "\"192.168.64.0/24\",\"ipv6Subnet\":null}," +
        networkConfiguration + "}]");
    // Stops the test on a wrong count, because the indexing below would otherwise run past the end
    // of the vector.
    ASSERT_EQ(networks.size(), 4U);
    EXPECT_FALSE(networks[0].status);
    EXPECT_FALSE(networks[1].status);
    ASSERT_TRUE(networks[2].status);
    // Each optional is tested for presence, not for its value, so one field that is set makes the
    // whole condition true.
    EXPECT_FALSE(networks[2].status->ipv4Gateway || networks[2].status->ipv4Subnet || networks[2].status->ipv6Subnet);
    ASSERT_TRUE(networks[3].status);
    // Comparing an optional with a plain value also checks presence, since an empty optional
    // equals no value.
    EXPECT_EQ(networks[3].status->ipv4Gateway, "192.168.64.1");
    EXPECT_EQ(networks[3].status->ipv4Subnet, "192.168.64.0/24");
    EXPECT_EQ(networks[3].status->ipv6Subnet, std::nullopt);
    EXPECT_EQ(networks[3].configuration.creationDate, "2025-01-15T09:30:12Z");
    EXPECT_EQ(networks[3].configuration.plugin, "container-network-vmnet");
}

// Absent and null maps both come out as empty maps, so callers need no presence check, while
// source and sizeInBytes remain optionals. This leniency is for labels and options of volumes; the
// failure table shows that a network without them is rejected.
TEST(ContainerCLIRecordsTest, VolumeMapsMayBeMissingOrNull) {
    const auto volumes = decodeJson<std::vector<Volume>>(
        R"([{"id":"a","configuration":{"driver":"local","name":"a"}},
            {"id":"b","configuration":{"labels":null,"options":null,"driver":"local","name":"b","source":"/v/b","sizeInBytes":1073741824}},
            {"id":"c","configuration":{"labels":{"k":"v"},"options":{"o":"p"},"driver":"local","name":"c","sizeInBytes":2.0}}])");
    ASSERT_EQ(volumes.size(), 3U);
    EXPECT_TRUE(volumes[0].configuration.labels.empty());
    EXPECT_TRUE(volumes[0].configuration.options.empty());
    EXPECT_EQ(volumes[0].configuration.source, std::nullopt);
    EXPECT_TRUE(volumes[1].configuration.labels.empty());
    EXPECT_EQ(volumes[1].configuration.source, "/v/b");
    EXPECT_EQ(volumes[1].configuration.sizeInBytes, 1073741824);
    EXPECT_EQ(volumes[2].configuration.labels.at("k"), "v");
    EXPECT_EQ(volumes[2].configuration.options.at("o"), "p");
    EXPECT_EQ(volumes[2].configuration.sizeInBytes, 2); // a whole number written with a fraction part
}

// The first machine has just id, status and default; the second adds the optional keys and an
// unknown one. The JSON key "default" is read into isDefault. A memory of 4294967296 is 2 to the
// power 32, so it would not survive a 32-bit field.
TEST(ContainerCLIRecordsTest, MachineWithOnlyItsRequiredKeys) {
    const auto machines = decodeJson<std::vector<Machine>>(
        R"([{"id":"m","status":"stopped","default":false},
            {"id":"n","status":"running","default":true,"memory":4294967296,"cpus":4,"diskSize":68719476736,
             "createdDate":"2025-01-15T09:30:12Z","ipAddress":"192.168.64.3","unknown":{}}])");
    ASSERT_EQ(machines.size(), 2U);
    EXPECT_FALSE(machines[0].isDefault);
    EXPECT_FALSE(machines[0].memory || machines[0].cpus || machines[0].diskSize || machines[0].createdDate ||
                 machines[0].ipAddress);
    EXPECT_TRUE(machines[1].isDefault);
    EXPECT_EQ(machines[1].memory, 4294967296);
    EXPECT_EQ(machines[1].cpus, 4);
    EXPECT_EQ(machines[1].createdDate, "2025-01-15T09:30:12Z");
}

TEST(ContainerCLIRecordsTest, StatsAndStatusDecode) {
    const auto samples =
        decodeJson<std::vector<ContainerStatsPayload>>("[{" + stats + ",\"id\":\"web\",\"numProcesses\":9}]");
    ASSERT_EQ(samples.size(), 1U);
    // The JSON key is "id" although the field is containerID; the failure table holds the reverse,
    // where a "containerID" key does not count as the id.
    EXPECT_EQ(samples[0].containerID, "web");
    EXPECT_EQ(samples[0].blockReadBytes, 1);
    EXPECT_EQ(samples[0].networkTxBytes, 7);
    EXPECT_EQ(samples[0].numProcesses, 9);
    EXPECT_EQ(decodeJson<SystemStatus>(R"({"status":"running","apiServerVersion":"0.5","build":1})").status, "running");
}

// An empty optional leaves its key out altogether instead of writing null, while an empty map is
// still written as {}. The comparisons are on whole strings, so they also fix the key order and
// the absence of spaces.
TEST(ContainerCLIRecordsTest, EncodingLeavesOutEmptyOptionalsAndKeepsTheMaps) {
    const auto network = decodeJson<Network>("{\"id\":\"n\"," + networkConfiguration + "}");
    EXPECT_EQ(encodeJson(network),
              "{\"id\":\"n\"," + networkConfiguration.substr(0, networkConfiguration.size()) + "}");
    const Volume volume{"v",
                        {.labels = {},
                         .driver = "local",
                         .name = "v",
                         .options = {},
                         .source = std::nullopt,
                         .sizeInBytes = std::nullopt}};
    EXPECT_EQ(encodeJson(volume),
              R"({"id":"v","configuration":{"labels":{},"driver":"local","name":"v","options":{}}})");
    // Designated initializers must follow the declaration order of the members. In the output
    // memory and the other empty optionals vanish, and isDefault appears under the key "default".
    const Machine machine{.id = "m",
                          .status = "running",
                          .memory = std::nullopt,
                          .isDefault = true,
                          .cpus = 2,
                          .diskSize = std::nullopt,
                          .createdDate = std::nullopt,
                          .ipAddress = std::nullopt};
    EXPECT_EQ(encodeJson(machine), R"({"id":"m","status":"running","default":true,"cpus":2})");
    // What is written reads back the same.
    EXPECT_EQ(encodeJson(decodeJson<Machine>(encodeJson(machine))), encodeJson(machine));
    const NetworkStatus status{.ipv4Gateway = "192.168.64.1", .ipv4Subnet = std::nullopt, .ipv6Subnet = "fd00::/64"};
    EXPECT_EQ(encodeJson(status), R"({"ipv4Gateway":"192.168.64.1","ipv6Subnet":"fd00::/64"})");
}

} // namespace
} // namespace pallinor
