// ContainerClient on the fake API server in process: every failure row with scripted replies (the time-outs on
// the manual clock), and what the requests carry.
#include "APIServerClientTest.h"

#include "support/CaseName.h"

#include "Services/ContainerAPIService/Client/ContainerClient.h"

#include <gtest/gtest.h>

#include <future>
#include <unistd.h>

namespace ContainerAPIClient::test {
namespace {

using namespace std::chrono_literals;
using namespace ContainerResource;
using pallinor::FileDescriptor;

// The path is a plain value that travels in the create request as JSON, and
// CreateSendsTheRecordsAndOnlyTheOptionalValuesGiven reads the same text back, so change both
// together.
Cofferly::GuestKernel kernel() {
    return {.path = "/var/kernels/vmlinux"};
}

// Built by decoding JSON text, so it takes the same reading path as a configuration that arrives
// on the wire.
ProcessConfiguration processConfiguration() {
    return pallinor::readJson<ProcessConfiguration>(processJson("/bin/true"));
}

// Four stdio entries, each a fresh descriptor.
ContainerClient::Stdio fourEntries() {
    ContainerClient::Stdio stdio;
    // The indices run from 0 to 3, one more than stdin, stdout and stderr use, so the entry at
    // index 3 is the one the client rejects with "invalid fd 3".
    for (int index = 0; index < 4; ++index) {
        // FileDescriptor gets a duplicate, so the test process keeps its own stderr when the entry
        // is closed.
        stdio.emplace_back(FileDescriptor(::dup(STDERR_FILENO)));
    }
    return stdio;
}

// One row of the failure table: how the service replies, which client call meets that reply, and
// the exact error the caller must see. A row describes a failure without a cause by leaving
// causeCode as nullopt and causeMessage empty.
struct FailureCase {
    std::string name;
    std::string route;
    // An error reply of this code, or, when empty, the reply without the keys in `omit`.
    std::string errorCode;
    // Read when errorCode is empty. It names the reply keys to drop, for example ["fd"] for a dial
    // reply that brings no descriptor.
    Json omit;
    std::function<void(const ContainerClient&)> call;
    // The code of the outer error. Where the client wraps, this is internalError and the service's
    // own code moves to causeCode.
    Code code;
    std::string message;
    std::optional<Code> causeCode;
    // It also decides whether a cause is expected at all, so a row that expects one must give a
    // text here.
    std::string causeMessage;
};

class ContainerClientFailureTest : public APIServerClientTest, public ::testing::WithParamInterface<FailureCase> {};

// The reply is scripted before the call, and failureOf turns what the call throws into a record,
// so that the outer error and its cause can be compared field by field.
TEST_P(ContainerClientFailureTest, FailsWithTheOperationsCodeMessageAndCause) {
    const FailureCase& row = GetParam();
    useFixture("containers");
    startHost({"api"});
    if (row.errorCode.empty()) {
        scriptOmit(row.route, row.omit);
    } else {
        scriptError(row.route, row.errorCode);
    }
    // The client runs on the manual clock, which this test does not advance, so the failures come
    // from the scripted replies and not from a time-out.
    const ContainerClient client(clock());
    const Failure failure = failureOf([&] { row.call(client); });
    // Stops here if the call succeeded, since comparing the remaining fields would then only add
    // noise.
    ASSERT_TRUE(failure.failed);
    EXPECT_EQ(failure.code, row.code);
    EXPECT_EQ(failure.message, row.message);
    // Derived from the row: "scripted" or "no log fds returned" demands a cause, an empty text
    // demands that there is none.
    EXPECT_EQ(failure.hasCause, !row.causeMessage.empty());
    EXPECT_EQ(failure.causeCode, row.causeCode);
    EXPECT_EQ(failure.causeMessage, row.causeMessage);
}

// Fills the omit column of rows that have an error code. Their branch in the test does not read
// it.
const Json keepAll = Json::array();

// The rows fix which calls wrap and which pass on. Create and diskUsage give the service's code
// and text unchanged, while the other service errors become internalError with the original as
// cause. For createProcess with four entries the route is scripted to answer notFound, yet the
// cause is "invalid fd 3", so the local check comes first. Replies without their value differ too:
// logs and stats fail with a cause, dial without one, and get reports notFound.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerClientFailureTest,
    ::testing::Values(
        FailureCase{"createPassesAServiceErrorOn", "containerCreate", "exists", keepAll,
                    [](const auto& c) { c.create(configuration("new"), {}, kernel()); }, Code::exists, "scripted",
                    std::nullopt, ""},
        FailureCase{"listWrapsAServiceError", "containerList", "invalidState", keepAll,
                    [](const auto& c) { c.list({}); }, Code::internalError, "failed to list containers",
                    Code::invalidState, "scripted"},
        FailureCase{"getWrapsAsTheList", "containerList", "notFound", keepAll, [](const auto& c) { c.get("web"); },
                    Code::internalError, "failed to list containers", Code::notFound, "scripted"},
        FailureCase{"getOfAnEmptyReply", "containerList", "", Json::array({"containers"}),
                    [](const auto& c) { c.get("web"); }, Code::notFound, "get failed: container web not found",
                    std::nullopt, ""},
        FailureCase{"bootstrapWrapsAServiceError", "containerBootstrap", "notFound", keepAll,
                    [](const auto& c) { c.bootstrap("web", {}, {}); }, Code::internalError,
                    "failed to bootstrap container", Code::notFound, "scripted"},
        FailureCase{"killWrapsExists", "containerKill", "exists", keepAll, [](const auto& c) { c.kill("web", "KILL"); },
                    Code::internalError, "failed to kill container", Code::exists, "scripted"},
        FailureCase{"stopWraps", "containerStop", "invalidState", keepAll,
                    [](const auto& c) { c.stop("web", ContainerStopOptions::defaults()); }, Code::internalError,
                    "failed to stop container", Code::invalidState, "scripted"},
        FailureCase{"deleteWraps", "containerDelete", "invalidState", keepAll,
                    [](const auto& c) { c.remove("web", false); }, Code::internalError, "failed to delete container",
                    Code::invalidState, "scripted"},
        FailureCase{"diskUsagePassesOn", "containerDiskUsage", "notFound", keepAll,
                    [](const auto& c) { c.diskUsage("web"); }, Code::notFound, "scripted", std::nullopt, ""},
        FailureCase{"createProcessWrapsTheStdioCheck", "containerCreateProcess", "notFound", keepAll,
                    [](const auto& c) { c.createProcess("web", "exec1", processConfiguration(), fourEntries()); },
                    Code::internalError, "failed to create process in container", Code::invalidArgument,
                    "invalid fd 3"},
        FailureCase{"createProcessWrapsAServiceError", "containerCreateProcess", "exists", keepAll,
                    [](const auto& c) { c.createProcess("web", "exec1", processConfiguration(), {}); },
                    Code::internalError, "failed to create process in container", Code::exists, "scripted"},
        FailureCase{"logsWithoutThePair", "containerLogs", "", Json::array({"logs"}),
                    [](const auto& c) { c.logs("web"); }, Code::internalError, "failed to get logs for container web",
                    Code::internalError, "no log fds returned"},
        FailureCase{"logsWrapsAServiceError", "containerLogs", "notFound", keepAll,
                    [](const auto& c) { c.logs("web"); }, Code::internalError, "failed to get logs for container web",
                    Code::notFound, "scripted"},
        FailureCase{"dialWithoutFd", "containerDial", "", Json::array({"fd"}), [](const auto& c) { c.dial("web", 22); },
                    Code::internalError, "failed to get fd for vsock port 22", std::nullopt, ""},
        FailureCase{"dialWrapsAServiceError", "containerDial", "invalidState", keepAll,
                    [](const auto& c) { c.dial("web", 22); }, Code::internalError,
                    "failed to dial port 22 on container", Code::invalidState, "scripted"},
        FailureCase{"copyInWraps", "containerCopyIn", "notFound", keepAll,
                    [](const auto& c) { c.copyIn("web", "/etc/hostname", "/tmp/h", 0644, true); }, Code::internalError,
                    "failed to copy into container web", Code::notFound, "scripted"},
        FailureCase{"copyOutWraps", "containerCopyOut", "notFound", keepAll,
                    [](const auto& c) { c.copyOut("web", "/etc/hostname", "/tmp/h", true); }, Code::internalError,
                    "failed to copy from container web", Code::notFound, "scripted"},
        FailureCase{"statsWithoutStatistics", "containerStats", "", Json::array({"statistics"}),
                    [](const auto& c) { c.stats("web"); }, Code::internalError,
                    "failed to get statistics for container web", Code::internalError, "no statistics data returned"},
        FailureCase{"statsWrapsAServiceError", "containerStats", "notFound", keepAll,
                    [](const auto& c) { c.stats("web"); }, Code::internalError,
                    "failed to get statistics for container web", Code::notFound, "scripted"},
        FailureCase{"exportWraps", "containerExport", "notFound", keepAll,
                    [](const auto& c) { c.exportArchive("web", "/tmp/web.tar"); }, Code::internalError,
                    "failed to export container", Code::notFound, "scripted"}),
    pallinor::test::CaseName());

// Starts the API service on the containers fixture for tests that script their own replies. The
// table of failures above does the same steps in its test body.
class ContainerClientTest : public APIServerClientTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the fixture and the host below are built on what it
        // prepares.
        APIServerClientTest::SetUp();
        useFixture("containers");
        startHost({"api"});
    }
};

// A reply that takes `delay` on the manual clock, to the call, which must give `failure`.
struct TimeoutCase {
    std::string name;
    std::string route;
    // Both the delay of the scripted reply and the distance the clock is moved, so when the clock
    // has advanced the reply is exactly due.
    std::chrono::seconds delay;
    std::function<void(const ContainerClient&)> call;
    // False for a call that must outlast the delay. Both texts are then empty, as in the 9 s row.
    bool failed;
    std::string message;
    std::string causeMessage;
};

// Inherits the running host from ContainerClientTest, so a row only has to add its delay.
class ContainerClientTimeoutTest : public ContainerClientTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ContainerClientTimeoutTest, WaitsItsRoutesTimeOut) {
    const TimeoutCase& row = GetParam();
    // The fault takes milliseconds while the row counts seconds: 11 s becomes 11 * 1000 = 11000.
    setFaults(Json::array({{{"route", row.route}, {"delayMs", row.delay.count() * 1000}}}));
    const ContainerClient client(clock());
    // The call blocks until the clock moves, so it needs a thread of its own while this one drives
    // the clock. The client and the row are captured by copy, so the thread does not lean on this
    // function's locals.
    auto call = std::async(std::launch::async, [client, row] { return failureOf([&] { row.call(client); }); });
    // Waiting for both timers before the advance matters: one set after the clock had moved would
    // count from the later time and would not be due.
    ASSERT_TRUE(clock().waitForTimers(2)); // the client's time-out and the service's delay
    // One step makes the delay due, and the time-out as well if it is shorter. In the 11 s list
    // row both are due together, and the time-out must be what the caller sees.
    clock().advance(row.delay);
    const Failure failure = call.get();
    EXPECT_EQ(failure.failed, row.failed);
    EXPECT_EQ(failure.message, row.message);
    EXPECT_EQ(failure.causeMessage, row.causeMessage);
}

// The two list rows enclose the limit from both sides: a reply after 9 s still arrives, one after
// 11 s is too late. The copy and create rows test one side, that 301 s and 61 s are beyond their
// limits. The list and copy failures keep the operation's message outside and the time-out as
// cause.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerClientTimeoutTest,
    ::testing::Values(TimeoutCase{"listAfter11s", "containerList", 11s, [](const auto& c) { c.list({}); }, true,
                                  "failed to list containers",
                                  "XPC timeout for request to div.azeva.ririzurud.apiserver/containerList"},
                      TimeoutCase{"listAfter9s", "containerList", 9s, [](const auto& c) { c.list({}); }, false, "", ""},
                      TimeoutCase{"copyInAfter301s", "containerCopyIn", 301s,
                                  [](const auto& c) { c.copyIn("web", "/nonexistent", "/tmp/h", 0644, true); }, true,
                                  "failed to copy into container web",
                                  "XPC timeout for request to div.azeva.ririzurud.apiserver/containerCopyIn"},
                      TimeoutCase{"copyOutAfter301s", "containerCopyOut", 301s,
                                  [](const auto& c) { c.copyOut("web", "/etc/h", "/nonexistent/h", false); }, true,
                                  "failed to copy from container web",
                                  "XPC timeout for request to div.azeva.ririzurud.apiserver/containerCopyOut"},
                      // A ContainerRuntimeError of the send passes create unchanged, the time-out too.
                      TimeoutCase{"createAfter61s", "containerCreate", 61s,
                                  [](const auto& c) { c.create(configuration("slow"), {}, kernel()); }, true,
                                  "XPC timeout for request to div.azeva.ririzurud.apiserver/containerCreate", ""}),
    pallinor::test::CaseName());

// A cancelled create is wrapped, unlike a service error or a time-out of the same call, which pass
// through unchanged.
TEST_F(ContainerClientTest, CreateWrapsTheCallersCancellation) {
    // With no reply coming, the call can end only through the stop request, as the clock stands
    // still.
    setFaults(Json::array({{{"route", "containerCreate"}, {"noReply", true}}}));
    const ContainerClient client(clock());
    std::stop_source stop;
    auto call = std::async(std::launch::async, [client, token = stop.get_token()] {
        // The two nullopt arguments stand for the init image and the runtime data, which come
        // before the stop token in the parameter list.
        return failureOf([&] { client.create(configuration("new"), {}, kernel(), std::nullopt, std::nullopt, token); });
    });
    // One timer this time, the client's time-out, because a reply that is not sent sets no delay.
    // Once it is there the call is waiting, so the stop request meets a create in progress.
    ASSERT_TRUE(clock().waitForTimers(1));
    stop.request_stop();
    const Failure failure = call.get();
    EXPECT_EQ(failure.code, Code::internalError);
    EXPECT_EQ(failure.message, "failed to create container");
    EXPECT_EQ(failure.causeCode, Code::cancelled);
    EXPECT_EQ(failure.causeMessage, "XPC request cancelled");
}

// Sends two creates and inspects the recorded request after each, since lastRequestKeys looks at
// the latest one.
TEST_F(ContainerClientTest, CreateSendsTheRecordsAndOnlyTheOptionalValuesGiven) {
    const ContainerClient client(clock());
    client.create(configuration("plain"), {}, kernel());
    const Json plain = lastRequestKeys("containerCreate");
    // The record travels as JSON text inside the key's value, so it has to be parsed a second time
    // before its id can be read.
    EXPECT_EQ(pallinor::parseJson(plain["containerConfig"]["value"].get<std::string>())["id"], "plain");
    EXPECT_EQ(pallinor::parseJson(plain["kernel"]["value"].get<std::string>())["path"], "/var/kernels/vmlinux");
    // The options are sent even when the caller passes an empty value. They are not among the
    // optional keys.
    EXPECT_EQ(plain["containerOptions"]["type"], "data");
    // An optional value that was not given leaves its key out altogether, instead of sending an
    // empty string or null.
    EXPECT_FALSE(plain.contains("initImage"));
    EXPECT_FALSE(plain.contains("runtimeData"));

    client.create(configuration("full"), {}, kernel(), "vminit:latest", std::vector<std::uint8_t>{'r', 'd'});
    const Json full = lastRequestKeys("containerCreate");
    EXPECT_EQ(full["initImage"], (Json{{"type", "string"}, {"value", "vminit:latest"}}));
    // The two bytes 'r' and 'd' arrive as data, not as a string, and the recording shows them as
    // the text "rd".
    EXPECT_EQ(full["runtimeData"], (Json{{"type", "data"}, {"value", "rd"}}));
}

// Get is built on the list route: it sends the id as a filter and picks from the reply.
TEST_F(ContainerClientTest, ListAndGetReadTheServicesSnapshots) {
    const ContainerClient client(clock());
    const auto all = client.list({});
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].configuration.id, "web");
    EXPECT_EQ(client.get("job").configuration.id, "job");
    // Compares the exact text, so both filter members must be present, labels as an empty object
    // although get sets none.
    EXPECT_EQ(lastRequestKeys("containerList")["listFilters"]["value"], R"({"ids":["job"],"labels":{}})");

    // A list reply without the key counts as no containers. The same reply makes get fail with
    // notFound, as the row getOfAnEmptyReply shows.
    scriptOmit("containerList", Json::array({"containers"}));
    EXPECT_TRUE(client.list({}).empty());
}

TEST_F(ContainerClientTest, GetTakesTheFirstSnapshotUnchecked) {
    // The service is trusted to filter: a reply holding others gives its first.
    const Json model = state();
    // The snapshot that does not match is put first on purpose. Asking for "web" then returns
    // "dev", which proves that the client does not compare ids itself.
    const Json listed = Json::array({model["containers"][2]["snapshot"], model["containers"][0]["snapshot"]});
    scriptData("containerList", "containers", pallinor::dumpJson(listed));
    EXPECT_EQ(ContainerClient(clock()).get("web").configuration.id, "dev");
}

TEST_F(ContainerClientTest, MalformedContainersFailTheList) {
    // Cut off after the opening brace, so the reply has its key but the text in it cannot be
    // decoded.
    scriptData("containerList", "containers", "[{");
    const Failure failure = failureOf([&] { ContainerClient(clock()).list({}); });
    EXPECT_EQ(failure.message, "failed to list containers");
    // Checked directly here, because the decoder's message is not fixed by this test and the cause
    // has no Code to compare.
    EXPECT_TRUE(failure.hasCause);
    EXPECT_EQ(failure.causeCode, std::nullopt) << "the cause is the decoder's";
}

// The same check of the stream count as in createProcess, but bootstrap reports it bare, as
// invalidArgument without a wrapping error.
TEST_F(ContainerClientTest, BootstrapWithFourStdioEntriesSendsNothing) {
    const Failure failure = failureOf([&] { ContainerClient(clock()).bootstrap("job", fourEntries(), {}); });
    EXPECT_EQ(failure.code, Code::invalidArgument);
    EXPECT_EQ(failure.message, "invalid fd 3");
    EXPECT_FALSE(failure.hasCause);
    // Proves that the check runs before anything is sent, so a rejected bootstrap has no effect on
    // the service.
    EXPECT_EQ(requestCount("containerBootstrap"), 0u);
}

TEST_F(ContainerClientTest, BootstrapSendsThePresentStreamsAndTheHandleNamesTheContainer) {
    ContainerClient::Stdio stdio;
    // The position selects the stream: index 0 is stdin, 1 stdout, 2 stderr. An empty entry keeps
    // its place so that the later ones do not shift.
    stdio.emplace_back(std::nullopt);
    stdio.emplace_back(FileDescriptor(::dup(STDERR_FILENO)));
    stdio.emplace_back(FileDescriptor(::dup(STDERR_FILENO)));
    // The descriptors are moved into the call, so stdio must not be used afterwards.
    const auto process = ContainerClient(clock()).bootstrap("job", std::move(stdio), {{"TERM", "xterm"}});
    const Json keys = lastRequestKeys("containerBootstrap");
    EXPECT_FALSE(keys.contains("stdin"));
    EXPECT_EQ(keys["stdout"]["type"], "fileDescriptor");
    EXPECT_EQ(keys["stderr"]["type"], "fileDescriptor");
    // The variables are sent as one JSON object in text form, not as separate keys.
    EXPECT_EQ(keys["dynamicEnv"]["value"], R"({"TERM":"xterm"})");
    EXPECT_EQ(keys["id"]["value"], "job");
    // The initial process has no id of its own. Its handle carries the container's.
    EXPECT_EQ(process->id(), "job");
}

TEST_F(ContainerClientTest, KillSendsTheSignalAsTextForTheInitialProcess) {
    ContainerClient(clock()).kill("web", "SIGTERM");
    const Json keys = lastRequestKeys("containerKill");
    EXPECT_EQ(keys["id"]["value"], "web");
    // Repeating the container's id as the process identifier is what addresses the initial
    // process.
    EXPECT_EQ(keys["processIdentifier"]["value"], "web");
    // The name goes out as given, without conversion to a number. The KILL row above uses a name
    // without the prefix in the same way.
    EXPECT_EQ(keys["signal"], (Json{{"type", "string"}, {"value", "SIGTERM"}}));
}

TEST_F(ContainerClientTest, ValuesOfTheOtherRequests) {
    const ContainerClient client(clock());
    EXPECT_EQ(client.diskUsage("web"), 4096u);
    // A reply without the size reads as 0 bytes, not as a failure, whereas stats without its
    // statistics fails.
    scriptOmit("containerDiskUsage", Json::array({"containerSize"}));
    EXPECT_EQ(client.diskUsage("web"), 0u);

    // The fixture's value, 50 * 1024 * 1024 bytes.
    EXPECT_EQ(client.stats("web").memoryUsageBytes, 52428800u);

    // An empty fault list, so the export below gets the service's ordinary answer.
    setFaults(Json::array());
    // The blank in the name is the point: a path sent as a URL would have it escaped, and the
    // archive would land under another name.
    const auto blank = tempPath() / "web export.tar";
    client.exportArchive("web", blank);
    EXPECT_EQ(lastRequestKeys("containerExport")["archive"]["value"], blank.string()) << "the blank, not %20";
    // The service runs in this process and writes to the same file system, so the archive can be
    // looked up directly.
    EXPECT_TRUE(std::filesystem::exists(blank));
}

} // namespace
} // namespace ContainerAPIClient::test
