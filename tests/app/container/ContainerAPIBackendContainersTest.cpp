// The services backend's containers and statistics against the fake API server in process: what each operation
// sends (the request log), the rows it builds, and which failures it throws, records or drops.
#include "app/base/JsonText.h"
#include "app/container/ContainerAPIBackend.h"
#include "app/container/ContainerBackendError.h"
#include "support/services/FakeContainerServicesTest.h"

#include "Cofferly/ContainerRuntimeError.h"

#include <gtest/gtest.h>

#include <limits>

namespace pallinor {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;

Json attachment(const std::string& network) {
    return {
        {"network", network}, {"hostname", "web"}, {"ipv4Address", "192.168.64.2/24"}, {"ipv4Gateway", "192.168.64.1"}};
}

class ContainerAPIBackendContainersTest : public test::FakeContainerServicesTest {
protected:
    void SetUp() override {
        FakeContainerServicesTest::SetUp();
        // web runs, job is stopped, dev runs a machine.
        useFixture("containers");
        startHost({"api"});
    }

    Json& containerIn(Json& model, const std::string& id) const {
        for (Json& container : model["containers"]) {
            if (container["snapshot"]["configuration"]["id"] == id) {
                return container;
            }
        }
        throw std::runtime_error("no container " + id);
    }

    // A running copy of web named `id`.
    void addRunning(const std::string& id) const {
        changeState([&](Json& model) {
            Json copy = containerIn(model, "web");
            copy["snapshot"]["configuration"]["id"] = id;
            model["containers"].push_back(copy);
        });
    }

    std::vector<Json> requestsTo(const std::string& route) const {
        std::vector<Json> found;
        for (const Json& record : recordedRequests()) {
            if (record["route"] == route) {
                found.push_back(record["keys"]);
            }
        }
        return found;
    }

    std::vector<std::string> idsSentTo(const std::string& route) const {
        std::vector<std::string> ids;
        for (const Json& keys : requestsTo(route)) {
            ids.push_back(keys["id"]["value"].get<std::string>());
        }
        return ids;
    }

    std::vector<std::string> containerIds() const {
        std::vector<std::string> ids;
        const Json model = state();
        for (const Json& container : model["containers"]) {
            ids.push_back(container["snapshot"]["configuration"]["id"].get<std::string>());
        }
        return ids;
    }

    ContainerAPIBackend backend;
};

TEST_F(ContainerAPIBackendContainersTest, ListsRowsInTheServersOrderWithoutMachines) {
    changeState([&](Json& model) {
        Json& web = containerIn(model, "web")["snapshot"];
        web["configuration"]["creationDate"] = 757382400.5;
        web["networks"] = Json::array({attachment(" default "), attachment(" \n"), attachment("backend")});
        containerIn(model, "job")["snapshot"]["networks"] = Json::array({attachment(" ")});
    });
    const std::vector<ContainerRow> rows = backend.fetchContainers();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "web");
    EXPECT_EQ(rows[0].image, "docker.io/library/alpine:3.20");
    EXPECT_EQ(rows[0].networks, "default, backend");
    EXPECT_EQ(rows[0].created, "2025-01-01T00:00:00Z");
    EXPECT_EQ(rows[0].started, "2025-01-01T00:00:00Z");
    EXPECT_EQ(rows[0].state, "running");
    EXPECT_FALSE(rows[0].creatorCommand);
    const Json raw = parseJson(rows[0].rawJSON);
    EXPECT_EQ(raw["configuration"]["id"], "web");
    EXPECT_EQ(raw["startedDate"], "2025-01-01T00:00:00Z") << "ISO 8601 dates in the raw JSON";
    EXPECT_EQ(rows[0].rawJSON, formatJsonText(raw)) << "pretty-printed with sorted keys";

    EXPECT_EQ(rows[1].id, "job");
    EXPECT_EQ(rows[1].networks, "-") << "only a blank network name";
    EXPECT_EQ(rows[1].started, "-");
    EXPECT_EQ(rows[1].created, "1970-01-01T00:00:00Z");
    EXPECT_EQ(rows[1].state, "stopped");

    const auto lists = requestsTo("containerList");
    ASSERT_EQ(lists.size(), 1u);
    const Json filters = parseJson(lists[0]["listFilters"]["value"].get<std::string>());
    EXPECT_EQ(filters["labels"], (Json{{"div.azeva.ririzurud.plugin", "^(?!machine$)"}}));
    EXPECT_FALSE(filters.contains("status") && !filters["status"].is_null());
}

TEST_F(ContainerAPIBackendContainersTest, AvailabilityAsksForTheRunningContainers) {
    EXPECT_NO_THROW(backend.checkAvailability());
    const auto lists = requestsTo("containerList");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(parseJson(lists[0]["listFilters"]["value"].get<std::string>())["status"], "running");

    setFaults(Json::array({{{"route", "containerList"}, {"error", {{"code", "internalError"}, {"message", "down"}}}}}));
    EXPECT_THROW(backend.checkAvailability(), ContainerRuntimeError);
}

TEST_F(ContainerAPIBackendContainersTest, InspectionIsThePrettySnapshot) {
    const ExecResult result = backend.inspectContainer("job");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stderr, "");
    EXPECT_EQ(parseJson(result.stdout)["configuration"]["id"], "job");
    try {
        backend.inspectContainer("ghost");
        ADD_FAILURE() << "inspected a missing container";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::notFound);
        EXPECT_STREQ(error.what(), "get failed: container ghost not found");
    }
}

TEST_F(ContainerAPIBackendContainersTest, StartingBootstrapsAndStartsAStoppedContainerOnly) {
    backend.startContainer("web");
    EXPECT_TRUE(requestsTo("containerBootstrap").empty()) << "already running";

    try {
        backend.startContainer("ghost");
        ADD_FAILURE() << "started a missing container";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::notFound);
    }
    EXPECT_TRUE(requestsTo("containerBootstrap").empty());

    backend.startContainer("job");
    const auto bootstraps = requestsTo("containerBootstrap");
    ASSERT_EQ(bootstraps.size(), 1u);
    EXPECT_EQ(bootstraps[0]["id"]["value"], "job");
    EXPECT_EQ(parseJson(bootstraps[0]["dynamicEnv"]["value"].get<std::string>()), Json::object());
    EXPECT_FALSE(bootstraps[0].contains("stdin") || bootstraps[0].contains("stdout") ||
                 bootstraps[0].contains("stderr"))
        << bootstraps[0].dump();
    EXPECT_EQ(idsSentTo("containerStartProcess"), std::vector<std::string>{"job"});
    EXPECT_TRUE(requestsTo("containerStop").empty());
    EXPECT_EQ(state()["containers"][1]["snapshot"]["status"], "running");
}

TEST_F(ContainerAPIBackendContainersTest, AFailedStartStopsTheContainerAndReportsTheStartsError) {
    for (const bool stopFails : {false, true}) {
        SCOPED_TRACE(stopFails ? "the stop fails too" : "the stop succeeds");
        Json rules = Json::array({{{"route", "containerStartProcess"},
                                   {"once", true},
                                   {"error", {{"code", "invalidState"}, {"message", "no init"}}}}});
        if (stopFails) {
            rules.push_back(
                {{"route", "containerStop"}, {"once", true}, {"error", {{"code", "internalError"}, {"message", "x"}}}});
        }
        setFaults(rules);
        const std::size_t stopsBefore = requestsTo("containerStop").size();
        try {
            backend.startContainer("job");
            ADD_FAILURE() << "the start succeeded";
        } catch (const ContainerRuntimeError& error) {
            EXPECT_EQ(error.code(), Code::invalidState);
            EXPECT_STREQ(error.what(), "no init");
        }
        const auto stops = requestsTo("containerStop");
        ASSERT_EQ(stops.size(), stopsBefore + 1);
        EXPECT_EQ(stops.back()["id"]["value"], "job");
    }
}

TEST_F(ContainerAPIBackendContainersTest, StoppingSendsTheDefaultOptions) {
    backend.stopContainer("web");
    const auto stops = requestsTo("containerStop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(parseJson(stops[0]["stopOptions"]["value"].get<std::string>()), (Json{{"timeoutInSeconds", 5}}));
    EXPECT_THROW(backend.stopContainer("ghost"), ContainerRuntimeError);
}

TEST_F(ContainerAPIBackendContainersTest, DeletingGoesOnAfterAFailureAndAggregatesIt) {
    backend.deleteContainers({});
    EXPECT_TRUE(recordedRequests().empty()) << "an empty list sends nothing";

    try {
        backend.deleteContainers({"web", "ghost", "job"});
        ADD_FAILURE() << "no error";
    } catch (const ContainerBackendError& error) {
        EXPECT_EQ(error.kind(), ContainerBackendError::Kind::aggregate);
        ASSERT_EQ(error.errors().size(), 1u);
        EXPECT_STREQ(error.what(), ContainerBackendError::describe(error.errors()[0]).c_str());
        EXPECT_NE(std::string(error.what()).find("failed to delete container"), std::string::npos) << error.what();
    }
    EXPECT_EQ(idsSentTo("containerDelete"), (std::vector<std::string>{"web", "ghost", "job"}));
    for (const Json& keys : requestsTo("containerDelete")) {
        EXPECT_EQ(keys["forceDelete"]["value"], true);
    }
    EXPECT_EQ(containerIds(), std::vector<std::string>{"dev"});
}

TEST_F(ContainerAPIBackendContainersTest, PruningDeletesTheStoppedContainersButNoMachines) {
    changeState([&](Json& model) {
        containerIn(model, "dev")["snapshot"]["status"] = "stopped";
        containerIn(model, "dev")["snapshot"].erase("startedDate");
    });
    backend.pruneStoppedContainers();
    EXPECT_EQ(idsSentTo("containerDelete"), std::vector<std::string>{"job"});
    EXPECT_EQ(requestsTo("containerDelete")[0]["forceDelete"]["value"], false);
    EXPECT_EQ(containerIds(), (std::vector<std::string>{"web", "dev"}));

    setFaults(Json::array({{{"route", "containerList"}, {"error", {{"code", "internalError"}, {"message", "down"}}}}}));
    EXPECT_THROW(backend.pruneStoppedContainers(), ContainerRuntimeError);
}

TEST_F(ContainerAPIBackendContainersTest, StatisticsLeaveOutAFailingContainerAndClampTheCounters) {
    addRunning("api");
    changeState([&](Json& model) {
        containerIn(model, "api")["stats"] = {{"id", "api"},
                                              {"blockReadBytes", std::numeric_limits<std::uint64_t>::max()},
                                              {"blockWriteBytes", std::uint64_t{9223372036854775807}},
                                              {"networkTxBytes", std::uint64_t{9223372036854775808ULL}},
                                              {"memoryUsageBytes", 52428800},
                                              {"numProcesses", 3}};
    });
    // The first sample asked for (web's) fails, as for a container that stopped since the list.
    setFaults(Json::array(
        {{{"route", "containerStats"}, {"once", true}, {"error", {{"code", "notFound"}, {"message", "gone"}}}}}));
    const Date at = Date::fromUnixSeconds(1'700'000'000);
    const std::vector<ContainerStatsSnapshot> samples = backend.fetchStats(at);
    EXPECT_EQ(idsSentTo("containerStats"), (std::vector<std::string>{"web", "api"})) << "no machine asked";
    ASSERT_EQ(samples.size(), 1u);
    const ContainerStatsSnapshot& sample = samples[0];
    EXPECT_EQ(sample.containerID, "api");
    EXPECT_EQ(sample.timestamp, at);
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(sample.blockReadBytes, largest);
    EXPECT_EQ(sample.blockWriteBytes, largest);
    EXPECT_EQ(sample.networkTxBytes, largest);
    EXPECT_EQ(sample.memoryUsageBytes, 52428800);
    EXPECT_EQ(sample.numProcesses, 3);
    EXPECT_EQ(sample.cpuUsageUsec, 0) << "absent";
    EXPECT_EQ(sample.memoryLimitBytes, 0);
    EXPECT_EQ(sample.networkRxBytes, 0);

    const auto second = backend.fetchStats(at);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second[0].id, second[1].id) << "each sample its own identifier";
}

} // namespace
} // namespace pallinor
