// The process handles ContainerClient makes, on the fake API server in process: which container and process
// they name, the value kinds of their requests, the exit status they read and the errors they pass on.
#include "APIServerClientTest.h"

#include "Services/ContainerAPIService/Client/ContainerClient.h"

#include <gtest/gtest.h>

#include <limits>

namespace ContainerAPIClient::test {
namespace {

using ContainerResource::ProcessConfiguration;

class ProcessClientTest : public APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        useFixture("containers");
        startHost({"api"});
    }
    // Creating the process does not start it, so each test calls start() itself when it needs a
    // running one, and can script a failure for the start in between.
    std::unique_ptr<ClientProcess> exec(const std::string& processId) {
        const auto configuration = pallinor::readJson<ProcessConfiguration>(processJson("/bin/true"));
        return ContainerClient(clock()).createProcess("web", processId, configuration, {});
    }
};

TEST_F(ProcessClientTest, AnAddedProcessIsNamedBesideItsContainer) {
    const auto process = exec("exec1");
    EXPECT_EQ(process->id(), "exec1");
    process->start();
    process->resize({.width = 120, .height = 40});
    const Json resized = lastRequestKeys("containerResize");
    EXPECT_EQ(resized["id"]["value"], "web");
    EXPECT_EQ(resized["processIdentifier"]["value"], "exec1");
    // The whole object is compared, so the type tag counts as much as the number: 120 sent as
    // int64 would fail here.
    EXPECT_EQ(resized["width"], (Json{{"type", "uint64"}, {"value", 120}}));
    EXPECT_EQ(resized["height"], (Json{{"type", "uint64"}, {"value", 40}}));
    process->kill(15);
    EXPECT_EQ(lastRequestKeys("containerKill")["signal"], (Json{{"type", "int64"}, {"value", 15}}));
    // A process ended by a signal reports 128 plus the signal number, so the kill(15) above makes
    // this 143.
    EXPECT_EQ(process->wait(), 128 + 15);
}

TEST_F(ProcessClientTest, TheInitialProcessIsNamedByItsContainer) {
    const auto process = ContainerClient(clock()).bootstrap("job", {}, {});
    process->start();
    const Json started = lastRequestKeys("containerStartProcess");
    EXPECT_EQ(started["id"]["value"], "job");
    // The initial process has no id of its own: both keys carry the container's id, where an added
    // process sends `web` and `exec1`.
    EXPECT_EQ(started["processIdentifier"]["value"], "job");
}

TEST_F(ProcessClientTest, ANegativeSignalIsSentSignExtended) {
    const auto process = exec("exec1");
    // The route is scripted to fail, so nothing has to act on signal -1. The request is still
    // recorded, and must hold -1 and not 4294967295, which widening the 32 bits without their sign
    // would give.
    scriptError("containerKill", "invalidArgument");
    failureOf([&] { process->kill(-1); });
    EXPECT_EQ(lastRequestKeys("containerKill")["signal"], (Json{{"type", "int64"}, {"value", -1}}));
}

TEST_F(ProcessClientTest, WaitReadsTheExitCodeZeroWithoutOneAndSaturatesAWideOne) {
    const auto process = ContainerClient(clock()).bootstrap("job", {}, {});
    process->start();
    process->kill(9);
    EXPECT_EQ(process->wait(), 137);
    // The second wait() on the same handle must ask the server again: repeating the 137 (128 + 9)
    // read above would fail.
    scriptOmit("containerWait", Json::array({"exitCode"}));
    EXPECT_EQ(process->wait(), 0);
    // 2^40 does not fit an int32. Cutting it to its low 32 bits would give 0, which reads as
    // success, so the largest value, 2147483647, is expected instead.
    setFaults(Json::array({{{"route", "containerWait"},
                            {"set", {{"exitCode", {{"type", "int64"}, {"value", std::int64_t{1} << 40}}}}}}}));
    EXPECT_EQ(process->wait(), std::numeric_limits<std::int32_t>::max());
}

TEST_F(ProcessClientTest, AServiceErrorPassesUnwrapped) {
    const auto process = exec("exec1");
    // Scripted only after exec() has returned, so the start is the call that fails. Code and
    // message must arrive as scripted, with no outer error around them.
    scriptError("containerStartProcess", "notFound", "process exec1 not found");
    const Failure failure = failureOf([&] { process->start(); });
    EXPECT_EQ(failure.code, Code::notFound);
    EXPECT_EQ(failure.message, "process exec1 not found");
    EXPECT_FALSE(failure.hasCause);
}

} // namespace
} // namespace ContainerAPIClient::test
