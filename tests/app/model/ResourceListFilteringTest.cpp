/*
 * Runs the row filters of ResourceListFiltering over short fixed lists and compares which rows
 * survive and in what order. Networks and machines are table-driven: a case holds a query and the
 * rows it should keep, and gtest turns each case into a test of its own. Networks and volumes are
 * compared as whole rows, machines by id. The network cases copy the networks list, so that list
 * has to stay defined above them for its contents to exist when they are built.
 */
#include "app/model/ResourceListFiltering.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Network = NetworkRow;
using Machine = MachineRow;

// Equal names give equal rows, so a case can rebuild the row it expects instead of indexing into
// the list.
Network network(std::string name) {
    return {.id = "id-" + name, .name = name, .creatorCommand = ObjectCreatorCommand::container};
}

// The third name begins with the UTF-8 bytes of a capital A umlaut; its case searches with C3 A4,
// the small letter.
const std::vector<Network> networks{network("default-bridge"), network("Backend"), network("\xC3\x84rger"),
                                    network("bridge-2")};
const std::vector<Machine> machines{{.id = "dev", .status = "running", .ipAddress = "192.168.64.3"},
                                    {.id = "build", .status = "stopped", .ipAddress = ""},
                                    {.id = "Ci-Runner", .status = "running", .ipAddress = "192.168.64.7"}};

struct NetworkCase {
    std::string name;
    std::string query;
    std::vector<Network> kept;
};

class NetworkFilteringTest : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkFilteringTest, KeepsTheMatchingRowsInOrder) {
    EXPECT_EQ(ResourceListFiltering::networks(networks, GetParam().query), GetParam().kept);
}

// The bridge query loses its outer blanks and its case, becomes "bridge", and so finds
// "default-bridge" and "bridge-2", kept in list order.
const std::vector<NetworkCase> networkCases{
    {"empty_query_keeps_every_row", "", networks},
    {"query_of_white_space_keeps_every_row", " \n", networks},
    {"query_is_trimmed_and_ignores_case", " BrIdge ", {network("default-bridge"), network("bridge-2")}},
    {"row_names_are_lower_cased", "backend", {network("Backend")}},
    {"letters_beyond_ascii_ignore_case", "\xC3\xA4RGER", {network("\xC3\x84rger")}},
    {"no_match_keeps_nothing", "zzz", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, NetworkFilteringTest, ::testing::ValuesIn(networkCases), test::CaseName());

TEST(VolumeFilteringTest, SearchesTheNameAloneAsNetworksAre) {
    const std::vector<VolumeRow> volumes{
        {.id = "v1", .name = "build-cache", .driver = "local", .size = "1 GB", .labelsDisplay = "tier=web"},
        {.id = "v2", .name = "data", .driver = "local", .size = "2 GB"}};
    // Trimmed and lower-cased, the query is "cache", which occurs within "build-cache" only.
    EXPECT_EQ(ResourceListFiltering::volumes(volumes, " CACHE\n"), std::vector<VolumeRow>{volumes[0]});
    EXPECT_EQ(ResourceListFiltering::volumes(volumes, "\t\n"), volumes);
    // Each query is text from the driver, size, labels or id of a volume and occurs in neither
    // name, so a filter that searched those fields would keep a row here.
    for (const char* otherField : {"local", "GB", "tier", "v1"}) {
        EXPECT_TRUE(ResourceListFiltering::volumes(volumes, otherField).empty()) << otherField;
    }
}

struct MachineCase {
    std::string name;
    std::string query;
    std::vector<std::string> keptIDs;
};

class MachineFilteringTest : public ::testing::TestWithParam<MachineCase> {};

TEST_P(MachineFilteringTest, KeepsTheMatchingRowsInOrder) {
    std::vector<std::string> ids;
    for (const Machine& machine : ResourceListFiltering::machines(machines, GetParam().query)) {
        ids.push_back(machine.id);
    }
    EXPECT_EQ(ids, GetParam().keptIDs);
}

const std::vector<MachineCase> machineCases{
    {"empty_query_keeps_every_row", "", {"dev", "build", "Ci-Runner"}},
    {"matches_the_identifier_ignoring_case", "ci-", {"Ci-Runner"}},
    {"matches_the_status", "RUNNING", {"dev", "Ci-Runner"}},
    {"matches_the_address", "64.7", {"Ci-Runner"}},
    {"no_match_keeps_nothing", "windows", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, MachineFilteringTest, ::testing::ValuesIn(machineCases), test::CaseName());

} // namespace
} // namespace pallinor
