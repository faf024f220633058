/*
 * Runs DockerSocket over a Unix socket against an in-process HTTP server and checks what it sends,
 * returns, throws and logs. A test hands serve() a table of replies, calls an operation on
 * socket_, then compares the result, the error caught by errorOf() or the requests listed by
 * targets(). A path absent from the table gets a 404, which both drives the fallback to the
 * versioned path and exposes a wrongly built target. A test that serves a second table resets the
 * first server before it does. Error texts and socket paths are checked from tables without a
 * server.
 */
#include "app/docker/DockerSocket.h"
#include "app/base/DecodingError.h"
#include "app/docker/DockerErrorMessage.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/UnixHttpServer.h"
#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>

#include <map>

namespace pallinor {
namespace {

using test::UnixHttpServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// DockerSocket against an in-test engine that answers each path from a table (404 for the rest).
class DockerSocketTest : public test::TemporaryDirectoryTest {
protected:
    // The key is the method, a space and the whole target with its query, so a changed parameter
    // or encoding misses the table. The assignment builds the new server before it destroys the
    // old one, both on socketPath_, so a test that serves again must call server_.reset() first.
    // The handler keeps its own copy of the table because it outlives this call.
    void serve(std::map<std::string, UnixHttpServer::Response> replies) {
        server_ = std::make_unique<UnixHttpServer>(socketPath_, [replies](const UnixHttpServer::Request& request) {
            const auto found = replies.find(request.method + " " + request.target);
            return found != replies.end() ? found->second
                                          : UnixHttpServer::reply(404, R"({"message":"page not found"})");
        });
    }

    std::vector<std::string> targets() const {
        std::vector<std::string> seen;
        for (const auto& request : server_->requests()) {
            seen.push_back(request.method + " " + request.target);
        }
        return seen;
    }

    // Returns a copy of the error so that a test can check several of its properties. An exception
    // of another type passes through, and a call that does not throw ends in the runtime_error;
    // either way the test fails.
    template<class Call>
    DockerSocketError errorOf(Call call) {
        try {
            call();
        } catch (const DockerSocketError& error) {
            return error;
        }
        throw std::runtime_error("no DockerSocketError");
    }

    // Members are built in the order written: socket_ takes both the path and the logger, so
    // socketPath_ and log_ must stay above it.
    std::string socketPath_ = (tempPath() / "engine.sock").string();
    test::CapturedLog log_;
    std::unique_ptr<UnixHttpServer> server_;
    DockerSocket socket_{socketPath_, log_.logger()};
};

// Only the versioned path is in the table, so the first request gets a 404 and the second
// succeeds. The failed attempt stays in the log but does not reach the caller as an error.
TEST_F(DockerSocketTest, UnversionedListingFallsBackToTheVersionedPath) {
    serve({{"GET /v1.40/containers/json?all=1",
            UnixHttpServer::reply(200, R"([{"Id":"0123456789abcdef","Image":"web:1","State":"running"}])")}});
    const std::vector<ContainerRow> rows = socket_.fetchContainers();
    ASSERT_EQ(rows.size(), 1u);
    // The 16 characters of the Id are cut to the first 12.
    EXPECT_EQ(rows[0].id, "0123456789ab");
    EXPECT_THAT(targets(), ElementsAre("GET /containers/json?all=1", "GET /v1.40/containers/json?all=1"));
    EXPECT_THAT(
        log_.lines(),
        ElementsAre("[DockerSocket] GET /containers/json?all=1",
                    "[DockerSocket] GET /containers/json?all=1 -> HTTP 404",
                    R"([DockerSocket] response: {"message":"page not found"})",
                    "[DockerSocket] GET /v1.40/containers/json?all=1",
                    "[DockerSocket] GET /v1.40/containers/json?all=1 -> HTTP 200",
                    R"([DockerSocket] response: [{"Id":"0123456789abcdef","Image":"web:1","State":"running"}])"));
}

TEST_F(DockerSocketTest, ListingThatIsNotAListOfObjectsIsAnInvalidResponse) {
    for (const std::string body : {R"({"Id":"x"})", "[1]"}) {
        serve({{"GET /v1.40/networks", UnixHttpServer::reply(200, body)}});
        EXPECT_STREQ(errorOf([this] { socket_.fetchNetworks(); }).what(), "Invalid response: Expected JSON array");
        server_.reset();
    }
    serve({{"GET /v1.40/networks", UnixHttpServer::reply(200, "[]")}});
    EXPECT_TRUE(socket_.fetchNetworks().empty());
}

TEST_F(DockerSocketTest, HostileListingsAreDecodingErrorsNotCrashesOrHiddenRows) {
    // The 100,000 nested brackets are balanced, so the text is well-formed JSON; a parser that
    // recurses once per level could run out of stack on it.
    const std::string deepRow =
        R"([{"Id":"0123456789abcdef","Labels":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}]";
    // The length 30 is 2 for the empty array, 1 for the NUL and 27 for the second array. Without
    // it the string would end at the NUL and be a valid empty listing, and the row behind it would
    // not be tested.
    const std::string afterNul("[]\0[{\"Id\":\"0123456789abcdef\"}]", 30);
    for (const std::string& body : {deepRow, afterNul}) {
        // Both paths, as a failed listing is asked once more with the version prefix.
        serve({{"GET /containers/json?all=1", UnixHttpServer::reply(200, body)},
               {"GET /v1.40/containers/json?all=1", UnixHttpServer::reply(200, body)}});
        try {
            socket_.fetchContainers();
            ADD_FAILURE() << "read a listing of " << body.size() << " bytes";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        }
        server_.reset();
    }
}

// The Authorization key must stay in the map with an empty list: at() throws for a missing key, so
// dropping the null entry would fail the test.
TEST_F(DockerSocketTest, InfoFallsBackAndReadsNullPluginListsAsEmpty) {
    serve(
        {{"GET /v1.40/info", UnixHttpServer::reply(200, R"({"Plugins":{"Volume":["local"],"Authorization":null}})")}});
    const DockerPluginSnapshot plugins = socket_.fetchPlugins();
    EXPECT_THAT(plugins.valuesByType().at("Volume"), ElementsAre("local"));
    EXPECT_TRUE(plugins.valuesByType().at("Authorization").empty());
}

// The name is percent-encoded into the query, so the space in "my web" becomes %20, while an empty
// name and std::nullopt both ask for the path without a query. A null Warnings list reads as no
// warnings, and a 201 without an Id is still an error.
TEST_F(DockerSocketTest, CreateAcceptsOnly201WithAnIdAndKeepsTheWarnings) {
    serve({{"POST /v1.40/containers/create?name=my%20web",
            UnixHttpServer::reply(201, R"({"Id":"abc","Warnings":["Weight discarded.","Second."]})")},
           {"POST /v1.40/containers/create?name=quiet", UnixHttpServer::reply(201, R"({"Id":"def","Warnings":null})")},
           {"POST /v1.40/containers/create", UnixHttpServer::reply(201, R"({"Warnings":[]})")}});
    const DockerSocket::CreatedContainer created = socket_.createContainer("my web", "{}");
    EXPECT_EQ(created.id, "abc");
    EXPECT_THAT(created.warnings, ElementsAre("Weight discarded.", "Second."));
    EXPECT_TRUE(socket_.createContainer("quiet", "{}").warnings.empty());
    EXPECT_STREQ(errorOf([this] { socket_.createContainer("", "{}"); }).what(),
                 "Invalid response: Missing container Id in create response");
    server_.reset();
    serve({{"POST /v1.40/containers/create", UnixHttpServer::reply(200, R"({"Id":"abc"})")}});
    EXPECT_EQ(errorOf([this] { socket_.createContainer(std::nullopt, "{}"); }).statusCode(), 200);
}

// A pull can fail after the engine has already answered with status 200, so the outcome is read
// from the progress lines: the error in the second line fails the call.
TEST_F(DockerSocketTest, PullThatReportsAnErrorInItsProgressFails) {
    serve({{"POST /v1.40/images/create?fromImage=127.0.0.1%3A5000%2Fteam%2Fweb&tag=1",
            UnixHttpServer::reply(200, "{\"status\":\"Pulling from team/web\"}\n"
                                       "{\"errorDetail\":{\"message\":\"manifest unknown\"},"
                                       "\"error\":\"manifest unknown\"}\n")},
           {"POST /v1.40/images/create?fromImage=web&tag=", UnixHttpServer::reply(200, "{\"status\":\"Done\"}\n")}});
    // The tag is split off at the colon before the final 1, not at the one before the port, and
    // the colon and slashes left in the name are encoded as %3A and %2F.
    const DockerSocketError error = errorOf([this] { socket_.pullImage("127.0.0.1:5000/team/web:1"); });
    EXPECT_EQ(error.kind(), DockerSocketError::Kind::apiError);
    EXPECT_EQ(error.detail(), "manifest unknown");
    EXPECT_NO_THROW(socket_.pullImage("web:"));
    // A reference cannot add query parameters of its own.
    EXPECT_EQ(errorOf([this] { socket_.pullImage("web&tag=evil:1"); }).statusCode(), 404);
    EXPECT_EQ(server_->requests().back().target, "/v1.40/images/create?fromImage=web%26tag%3Devil&tag=1");
}

// The image reference is encoded as a single path segment, its slashes becoming %2F. The accepted
// status differs by call: 200 will do for the image and 204 for the volume, but the network delete
// reports a 200 as an error.
TEST_F(DockerSocketTest, DeletesEncodeAsEachPathAsks) {
    serve({{"DELETE /v1.40/images/127.0.0.1%3A5000%2Fteam%2Fweb%3A1?force=1", UnixHttpServer::reply(200, "[]")},
           {"DELETE /v1.40/volumes/my%20vol", UnixHttpServer::reply(204, "")},
           {"DELETE /v1.40/networks/abc", UnixHttpServer::reply(200, "")}});
    socket_.deleteImage("127.0.0.1:5000/team/web:1", true);
    socket_.deleteVolume("my vol");
    EXPECT_EQ(errorOf([this] { socket_.deleteNetwork("abc"); }).statusCode(), 200);
}

TEST_F(DockerSocketTest, EventsWithoutStartAskUntilNowAndDropMalformedLines) {
    // The path carries the current second, so the reply comes from a handler that accepts any events query.
    server_ = std::make_unique<UnixHttpServer>(socketPath_, [](const UnixHttpServer::Request&) {
        return UnixHttpServer::reply(
            200, "{\"time\":0,\"Type\":\"container\",\"Action\":\"start\","
                 "\"Actor\":{\"ID\":\"abc\",\"Attributes\":{\"name\":\"site\",\"image\":\"web:1\"}}}\r\n"
                 "\n[1]\nnot json\n{\"Actor\":{\"Attributes\":{\"n\":1}}}\n");
    });
    const std::vector<std::string> lines = socket_.fetchSystemEvents(std::nullopt);
    // Of five lines two are kept: the empty line, the array and the plain text are dropped. The
    // attributes come out as image, name although they were sent the other way round. In the last
    // object each missing field becomes a dash, and the attribute n, whose value is a number, is
    // left out.
    EXPECT_THAT(lines, ElementsAre("1970-01-01T00:00:00Z container start abc (image=web:1, name=site)", "- - - -"));
    EXPECT_THAT(server_->requests().at(0).target, ::testing::StartsWith("/v1.40/events?until="));
    EXPECT_STREQ(errorOf([this] { socket_.fetchSystemEvents("2024-05-01"); }).what(),
                 "Request failed: Could not parse since timestamp \"2024-05-01\"");
}

// One container's statistics reply, named `id`.
UnixHttpServer::Response statisticsReplyOf(const std::string& id) {
    return UnixHttpServer::reply(
        200, R"({"id":")" + id +
                 R"(","blkio_stats":{},"cpu_stats":{"cpu_usage":{"total_usage":1999}},)"
                 R"("memory_stats":{"limit":18446744073709551615},)"
                 R"("networks":{"eth0":{"rx_bytes":100,"tx_bytes":50},"eth1":{"rx_bytes":1,"tx_bytes":2}}})");
}

TEST_F(DockerSocketTest, StatisticsOfTheListedContainersShareOneMomentInListingOrder) {
    serve({{"GET /containers/json", UnixHttpServer::reply(200, R"([{"Id":"a"},{"Id":"c"}])")},
           {"GET /v1.40/containers/a/stats?stream=false", statisticsReplyOf("a")},
           {"GET /v1.40/containers/c/stats?stream=false", statisticsReplyOf("c")}});
    const Date at = Date::fromUnixSeconds(1000);
    const std::vector<ContainerStatsSnapshot> samples = socket_.fetchStats(at);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].containerID, "a");
    EXPECT_EQ(samples[1].containerID, "c");
    EXPECT_EQ(samples[0].timestamp, at);
    EXPECT_EQ(samples[1].timestamp, at);
    EXPECT_NE(samples[0].id, samples[1].id);
    // 1999 nanoseconds are 1 microsecond, with the remainder dropped.
    EXPECT_EQ(samples[0].cpuUsageUsec, 1);
    // The reply's 2^64 - 1 exceeds the signed 64-bit range and is held at its largest value, 2^63
    // - 1, instead of wrapping round.
    EXPECT_EQ(samples[0].memoryLimitBytes, 9223372036854775807);
    EXPECT_EQ(samples[0].memoryUsageBytes, 0);
    // Traffic is summed over the interfaces: 100 + 1 received, 50 + 2 sent.
    EXPECT_EQ(samples[0].networkRxBytes, 101);
    EXPECT_EQ(samples[0].networkTxBytes, 52);
    EXPECT_EQ(samples[0].numProcesses, 0);
}

struct StatisticsFailureCase {
    std::string name;
    UnixHttpServer::Response reply;
    // A part of the call's error; empty: the container is left out and the others kept.
    std::string error;
};

class DockerStatisticsFailureTest : public DockerSocketTest,
                                    public ::testing::WithParamInterface<StatisticsFailureCase> {};

TEST_P(DockerStatisticsFailureTest, OneContainersFailureDropsItsSampleOrEndsTheCall) {
    // The failing b sits between a and c, so the kept samples also show that the listing order
    // survives the gap.
    serve({{"GET /containers/json", UnixHttpServer::reply(200, R"([{"Id":"a"},{"Id":"b"},{"Id":"c"}])")},
           {"GET /v1.40/containers/a/stats?stream=false", statisticsReplyOf("a")},
           {"GET /v1.40/containers/b/stats?stream=false", GetParam().reply},
           {"GET /v1.40/containers/c/stats?stream=false", statisticsReplyOf("c")}});
    if (!GetParam().error.empty()) {
        try {
            socket_.fetchStats(Date::now());
            FAIL() << "the call returned samples";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(GetParam().error));
        }
        return;
    }
    const std::vector<ContainerStatsSnapshot> samples = socket_.fetchStats(Date::now());
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].containerID, "a");
    EXPECT_EQ(samples[1].containerID, "c");
    EXPECT_THAT(log_.lines(), ::testing::Contains(HasSubstr("[DockerSocket] No statistics for b: ")));
}

// A 404, a 409 and a 200 with an empty body stand for a container that went away or stopped after
// it was listed, so only its sample is dropped. A 500 or an undecodable body ends the call:
// {"id":"b"} lacks blkio_stats, and the error names that field.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockerStatisticsFailureTest,
    ::testing::Values(
        StatisticsFailureCase{"removedContainer", UnixHttpServer::reply(404, R"({"message":"No such container: b"})"),
                              ""},
        StatisticsFailureCase{"stoppedContainer",
                              UnixHttpServer::reply(409, R"({"message":"container b is not running"})"), ""},
        StatisticsFailureCase{"stoppedWhileSampled", UnixHttpServer::reply(200, ""), ""},
        StatisticsFailureCase{"engineFault", UnixHttpServer::reply(500, R"({"message":"stats broke"})"),
                              "Docker API error (500): stats broke"},
        StatisticsFailureCase{"undecodableSample", UnixHttpServer::reply(200, R"({"id":"b"})"), "blkio_stats"}),
    test::CaseName());

TEST_F(DockerSocketTest, NoRunningContainersSendsOnlyTheListing) {
    serve({{"GET /containers/json", UnixHttpServer::reply(200, "[]")}});
    EXPECT_TRUE(socket_.fetchStats(Date::now()).empty());
    EXPECT_THAT(targets(), ElementsAre("GET /containers/json"));
}

struct ErrorMessageCase {
    std::string name;
    std::string body;
    std::string message;
};
class DockerErrorMessageTest : public ::testing::TestWithParam<ErrorMessageCase> {};

TEST_P(DockerErrorMessageTest, Reads) {
    EXPECT_EQ(dockerErrorMessage(GetParam().body, 404), GetParam().message);
}

// A message in the JSON is used as it is, even when empty. Otherwise the text is "HTTP 404: " and
// the untrimmed body, so " not found" follows two spaces. An empty body or one that is not UTF-8
// leaves just "HTTP 404".
INSTANTIATE_TEST_SUITE_P(Table, DockerErrorMessageTest,
                         ::testing::ValuesIn(std::vector<ErrorMessageCase>{
                             {"json_message", R"({"message":"No such image: web"})", "No such image: web"},
                             {"empty_json_message", R"({"message":""})", ""},
                             {"json_without_message", R"({"error":"x"})", R"(HTTP 404: {"error":"x"})"},
                             {"plain_text_untrimmed", " not found\n", "HTTP 404:  not found\n"},
                             {"empty_body", "", "HTTP 404"},
                             {"not_utf8", "\xFF\xFE", "HTTP 404"},
                         }),
                         test::CaseName());

TEST(DockerSocketErrorTest, DescriptionsCarryTheirCase) {
    EXPECT_STREQ(DockerSocketError::apiError(404, "No such image").what(), "Docker API error (404): No such image");
    EXPECT_STREQ(DockerSocketError::connectionFailed("refused").what(), "Socket connection failed: refused");
}

struct SocketPathCase {
    std::string name;
    std::string output;
    std::optional<std::string> host;
};
class DockerSocketPathTest : public ::testing::TestWithParam<SocketPathCase> {};

TEST_P(DockerSocketPathTest, Reads) {
    EXPECT_EQ(DockerSocket::parseSocketPath(GetParam().output), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Table, DockerSocketPathTest,
                         ::testing::ValuesIn(std::vector<SocketPathCase>{
                             {"empty_list", "[]", std::nullopt},
                             {"unix_host", R"([{"Endpoints":{"docker":{"Host":"unix:///var/run/docker.sock"}}}])",
                              "unix:///var/run/docker.sock"},
                             {"host_not_text", R"([{"Endpoints":{"docker":{"Host":5}}}])", std::nullopt},
                             {"no_docker_endpoint", R"([{"Endpoints":{}}])", std::nullopt},
                             {"not_json", "context not found", std::nullopt},
                         }),
                         test::CaseName());

} // namespace
} // namespace pallinor
