// MachineClient against the fake machine service in process on the manual clock: the exact requests, the reply
// values it reads or misses, the service's errors and the time-outs, each wrapped with the operation's message.
#include "APIServerClientTest.h"
#include "MachineFixtures.h"
#include "VocabularyCheck.h"

#include "Services/MachineAPIService/Client/MachineBundle.h"
#include "Services/MachineAPIService/Client/MachineClient.h"
#include "Services/MachineAPIService/Client/MachineKeys.h"
#include "Services/MachineAPIService/Client/MachineRoutes.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include <unistd.h>

namespace MachineAPIClient::test {
namespace {

using namespace std::chrono_literals;
using ContainerAPIClient::test::Code;
using ContainerAPIClient::test::Failure;
using ContainerAPIClient::test::failureOf;
using ContainerPersistence::MachineConfig;
using pallinor::Json;

// The static is built on first use and shared, so callers get one unchanging value with 2 CPUs;
// with() gives a changed copy, as the whole-life test uses for 3.
const MachineConfig& bootConfig() {
    static const MachineConfig config(2, std::nullopt, std::nullopt, false, std::nullopt);
    return config;
}

TEST(MachineVocabularyTest, NamesEveryRouteAndKeyExactly) {
    ContainerAPIClient::test::expectVocabulary<MachineRoutes>(
        "createMachine deleteMachine listMachine getDefault setDefault bootMachine stopMachine inspectMachine "
        "setConfig logsMachine",
        routeName, machineRouteFromName);
    ContainerAPIClient::test::expectVocabulary<MachineKeys>(
        "id machineConfig machineResources machines snapshot bootConfig logs dynamicEnv", keyName, machineKeyFromName);
}

// Every test starts with the service running and a machine called dev in it, so calls that need a
// machine have one, and cases that create use other names.
class MachineClientTest : public ContainerAPIClient::test::APIServerClientTest {
protected:
    void SetUp() override {
        APIServerClientTest::SetUp();
        startHost({"machine"});
        MachineClient(clock()).create(sampleConfiguration("dev"), std::nullopt, bootConfig());
    }
    // The names keep the object's own order, and the rows write theirs alphabetically; the
    // comparison is by position.
    static std::vector<std::string> keyNames(const Json& keys) {
        std::vector<std::string> names;
        for (const auto& [name, value] : keys.items()) {
            names.push_back(name);
        }
        return names;
    }
};

// What each call sends: the keys of its request, and the text of one of them where it matters.
struct RequestCase {
    std::string name;
    std::function<void(const MachineClient&)> call;
    std::string route;
    std::vector<std::string> keys;
    // An empty key means that no text is compared, only the set of keys.
    std::string shownKey;
    std::string shownText;
};

class MachineRequestTest : public MachineClientTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(MachineRequestTest, SendsExactlyItsValues) {
    const RequestCase& row = GetParam();
    const MachineClient client(clock());
    EXPECT_FALSE(failureOf([&] { row.call(client); }).failed);
    // Looked up by route, since a row may send more than one request: bootWithoutAName sets the
    // default first and then boots.
    const Json keys = lastRequestKeys(row.route);
    EXPECT_EQ(keyNames(keys), row.keys);
    if (!row.shownKey.empty()) {
        EXPECT_EQ(keys[row.shownKey]["value"], row.shownText);
    }
}

// A value that is not given leaves its key out rather than sending null: without a name boot sends
// dynamicEnv alone, and create without resources has no machineResources. An empty environment is
// still sent, as {}. The resources text shows that schemaVersion goes out as 1 though the caller
// set only the shell.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineRequestTest,
    ::testing::Values(
        RequestCase{"createWithoutResources",
                    [](const auto& c) { c.create(sampleConfiguration("plain"), std::nullopt, bootConfig()); },
                    "createMachine",
                    {"bootConfig", "machineConfig"},
                    "",
                    ""},
        RequestCase{"createWithResources",
                    [](const auto& c) {
                        c.create(sampleConfiguration("rich"), MachineResources{.shell = "/bin/zsh"}, bootConfig());
                    },
                    "createMachine",
                    {"bootConfig", "machineConfig", "machineResources"},
                    "machineResources",
                    R"({"schemaVersion":1,"shell":"/bin/zsh"})"},
        RequestCase{"bootWithoutAName",
                    [](const auto& c) {
                        c.setDefault("dev");
                        c.boot(std::nullopt, {});
                    },
                    "bootMachine",
                    {"dynamicEnv"},
                    "dynamicEnv",
                    "{}"},
        RequestCase{"bootByName",
                    [](const auto& c) {
                        c.boot("dev", {{"TERM", "xterm"}});
                    },
                    "bootMachine",
                    {"dynamicEnv", "id"},
                    "dynamicEnv",
                    R"({"TERM":"xterm"})"},
        RequestCase{"setConfig",
                    [](const auto& c) { c.setConfig("dev", bootConfig()); },
                    "setConfig",
                    {"bootConfig", "id"},
                    "id",
                    "dev"},
        RequestCase{"list", [](const auto& c) { c.list(); }, "listMachine", {}, "", ""},
        RequestCase{"stop", [](const auto& c) { c.stop("dev"); }, "stopMachine", {"id"}, "id", "dev"},
        RequestCase{"delete", [](const auto& c) { c.remove("dev"); }, "deleteMachine", {"id"}, "id", "dev"}),
    pallinor::test::CaseName());

// The boot without a name went to the default machine, so the service needs one first.
TEST_F(MachineClientTest, BootWithoutANameTakesTheServicesDefault) {
    const MachineClient client(clock());
    EXPECT_EQ(client.getDefault(), std::nullopt);
    client.setDefault("dev");
    EXPECT_EQ(client.getDefault(), "dev");
    const MachineSnapshot booted = client.boot(std::nullopt, {});
    // The reply names the machine the service chose, which is how the caller learns it.
    EXPECT_EQ(booted.id(), "dev");
    EXPECT_EQ(booted.status, ContainerResource::RuntimeStatus::running);
}

// A changed reply and what the client makes of it. message is the operation's own wording, and the
// cause is what went wrong beneath it; causeCode stays empty when the cause carries no service
// code, as with a decoding error.
struct ReplyCase {
    std::string name;
    Json fault;
    std::function<void(const MachineClient&)> call;
    bool failed;
    std::string message;
    std::optional<Code> causeCode;
    std::string causeMessage;
};

class MachineReplyTest : public MachineClientTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(MachineReplyTest, ReadsOrMissesItsValue) {
    const ReplyCase& row = GetParam();
    setFaults(Json::array({row.fault}));
    const Failure failure = failureOf([&] { row.call(MachineClient(clock())); });
    EXPECT_EQ(failure.failed, row.failed);
    // When no failure is wanted the other fields are not compared; those rows check the value
    // inside their own call.
    if (row.failed) {
        EXPECT_EQ(failure.code, Code::internalError);
        EXPECT_EQ(failure.message, row.message);
        EXPECT_EQ(failure.causeCode, row.causeCode);
        EXPECT_EQ(failure.causeMessage, row.causeMessage);
    }
}

const Json omitMachines = {{"route", "listMachine"}, {"omit", {"machines"}}};

// A missing list or default id has a plain meaning, an empty list or none, so the call succeeds. A
// missing snapshot or log pair leaves nothing to return and is an error. A logs value of the wrong
// type counts as missing, with the same message, while a list of the wrong shape fails in
// decoding, so its cause has no code. A service error keeps its own code in the cause beneath
// internalError.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineReplyTest,
    ::testing::Values(
        ReplyCase{"listWithoutMachinesIsEmpty", omitMachines, [](const auto& c) { EXPECT_TRUE(c.list().empty()); },
                  false, "", std::nullopt, ""},
        ReplyCase{"listOfAnObject",
                  {{"route", "listMachine"}, {"set", {{"machines", {{"type", "data"}, {"value", "{}"}}}}}},
                  [](const auto& c) { c.list(); },
                  true,
                  "failed to list container machines",
                  std::nullopt,
                  "type mismatch: expected an array, found an object"},
        ReplyCase{"getDefaultWithoutAnId",
                  {{"route", "getDefault"}, {"omit", {"id"}}},
                  [](const auto& c) { EXPECT_EQ(c.getDefault(), std::nullopt); },
                  false,
                  "",
                  std::nullopt,
                  ""},
        ReplyCase{"bootWithoutASnapshot",
                  {{"route", "bootMachine"}, {"omit", {"snapshot"}}},
                  [](const auto& c) { c.boot("dev", {}); },
                  true,
                  "failed to boot container machine",
                  Code::internalError,
                  "missing snapshot in response"},
        ReplyCase{"inspectWithoutASnapshot",
                  {{"route", "inspectMachine"}, {"omit", {"snapshot"}}},
                  [](const auto& c) { c.inspect("dev"); },
                  true,
                  "failed to inspect container machine",
                  Code::internalError,
                  "missing snapshot in response"},
        ReplyCase{"logsWithoutThePair",
                  {{"route", "logsMachine"}, {"omit", {"logs"}}},
                  [](const auto& c) { c.logs("dev"); },
                  true,
                  "failed to get logs for container machine dev",
                  Code::internalError,
                  "no log fds returned"},
        ReplyCase{"logsOfAnotherType",
                  {{"route", "logsMachine"}, {"set", {{"logs", {{"type", "string"}, {"value", "stdio.log"}}}}}},
                  [](const auto& c) { c.logs("dev"); },
                  true,
                  "failed to get logs for container machine dev",
                  Code::internalError,
                  "no log fds returned"},
        ReplyCase{"aServiceErrorIsTheCause",
                  {{"route", "inspectMachine"}, {"error", {{"code", "notFound"}, {"message", "machine gone"}}}},
                  [](const auto& c) { c.inspect("gone"); },
                  true,
                  "failed to inspect container machine",
                  Code::notFound,
                  "machine gone"}),
    pallinor::test::CaseName());

// A reply that takes `delay` on the manual clock; `timers` is the client's time-out, if it has one, and the
// service's delay.
struct TimeoutCase {
    std::string name;
    std::string route;
    std::chrono::seconds delay;
    int timers;
    std::function<void(const MachineClient&)> call;
    std::string message;
};

class MachineTimeoutTest : public MachineClientTest, public ::testing::WithParamInterface<TimeoutCase> {};

// The call runs on a thread of its own because it blocks until the manual clock moves, and this
// thread is the one to move it.
TEST_P(MachineTimeoutTest, WaitsItsRoutesTimeOut) {
    const TimeoutCase& row = GetParam();
    // The fault takes milliseconds, so 61 s becomes 61,000.
    setFaults(Json::array({{{"route", row.route}, {"delayMs", row.delay.count() * 1000}}}));
    const MachineClient client(clock());
    auto call = std::async(std::launch::async, [client, row] { return failureOf([&] { row.call(client); }); });
    // If the clock moved before the timers were set, they would count their wait from the new time
    // and call.get() would block.
    ASSERT_TRUE(clock().waitForTimers(static_cast<std::size_t>(row.timers)));
    // One step of the whole delay: at 61 s both a delete's time-out and the reply are due and the
    // time-out has to win, while at 59 s only the reply is.
    clock().advance(row.delay);
    const Failure failure = call.get();
    EXPECT_EQ(failure.message, row.message);
    // An empty message stands for a call that ends well, where there is no code or cause to
    // compare.
    if (!row.message.empty()) {
        EXPECT_EQ(failure.code, Code::internalError);
        EXPECT_EQ(failure.causeMessage,
                  "XPC timeout for request to div.azeva.ririzurud.core.machine-apiserver/" + row.route);
    }
}

// The pair at 61 s and 59 s places the delete time-out between those two. The rows with one timer
// belong to routes with no client time-out: the only timer is the service's delay, and a wait of
// an hour still ends well.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineTimeoutTest,
    ::testing::Values(
        TimeoutCase{"deleteAfter61s", "deleteMachine", 61s, 2, [](const auto& c) { c.remove("dev"); },
                    "failed to delete container machine"},
        TimeoutCase{"deleteWithin59s", "deleteMachine", 59s, 2, [](const auto& c) { c.remove("dev"); }, ""},
        TimeoutCase{"getDefaultAfter11s", "getDefault", 11s, 2, [](const auto& c) { c.getDefault(); },
                    "failed to get the default container machine"},
        TimeoutCase{"setDefaultAfter11s", "setDefault", 11s, 2, [](const auto& c) { c.setDefault("dev"); },
                    "failed to set a default container machine"},
        TimeoutCase{"setConfigAfter11s", "setConfig", 11s, 2, [](const auto& c) { c.setConfig("dev", bootConfig()); },
                    "failed to set container machine config"},
        TimeoutCase{"logsAfter11s", "logsMachine", 11s, 2, [](const auto& c) { c.logs("dev"); },
                    "failed to get logs for container machine dev"},
        TimeoutCase{"listWaitsAnHour", "listMachine", 3600s, 1, [](const auto& c) { c.list(); }, ""},
        TimeoutCase{"createWaitsAnHour", "createMachine", 3600s, 1,
                    [](const auto& c) { c.create(sampleConfiguration("slow"), std::nullopt, bootConfig()); }, ""},
        TimeoutCase{"bootWaitsAnHour", "bootMachine", 3600s, 1, [](const auto& c) { c.boot("dev", {}); }, ""},
        TimeoutCase{"stopWaitsAnHour", "stopMachine", 3600s, 1, [](const auto& c) { c.stop("dev"); }, ""},
        TimeoutCase{"inspectWaitsAnHour", "inspectMachine", 3600s, 1, [](const auto& c) { c.inspect("dev"); }, ""}),
    pallinor::test::CaseName());

// Reads from the descriptor's current position until read gives 0 at the end or -1 on an error;
// both end the loop, and what was read so far is returned. Text longer than 256 bytes comes in
// several pieces.
std::string readAll(const pallinor::FileDescriptor& descriptor) {
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = ::read(descriptor.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// A machine's whole life through one client, with the service's bundle read back from disk at each step.
TEST_F(MachineClientTest, AMachinesWholeLifeLeavesItsBundleAsEachStepSays) {
    const MachineClient client(clock());
    // Made before the machine exists: the object only names the folder and reads it when asked, so
    // it follows each step below.
    const MachineBundle bundle(stateDirectory() / "machines" / "life");
    client.create(sampleConfiguration("life"), MachineResources{.setupScript = "#!/bin/sh\necho set up\n"},
                  bootConfig());
    EXPECT_EQ(bundle.configuration().id(), "life");
    EXPECT_EQ(bundle.bootConfig().cpus(), 2);
    EXPECT_FALSE(bundle.initialized());
    const auto script = std::filesystem::status(bundle.path / MachineBundle::sbinDirectory / "create-user.sh");
    // perms::all is 0777, so the set-id and sticky bits are left out of the comparison; 0755 is
    // the mode create gives to an artifact's script.
    EXPECT_EQ(script.permissions() & std::filesystem::perms::all, std::filesystem::perms(0755));

    client.setDefault("life");
    EXPECT_EQ(client.getDefault(), "life");
    const MachineSnapshot booted = client.boot(std::nullopt, {{"LANG", "C"}});
    EXPECT_EQ(booted.id(), "life");
    EXPECT_EQ(booted.status, ContainerResource::RuntimeStatus::running);
    // The marker was still unset after create, so boot is the step that sets it, and the reply and
    // the disk must agree on it.
    EXPECT_TRUE(booted.initialized);
    EXPECT_TRUE(bundle.initialized());
    EXPECT_EQ(booted.diskSize, bundle.diskSize());
    EXPECT_TRUE(booted.createdDate);

    // with takes the value as text: "3" becomes the number 3 in both the file and the next
    // inspect.
    client.setConfig("life", bootConfig().with({{"cpus", "3"}}));
    EXPECT_EQ(bundle.bootConfig().cpus(), 3);
    EXPECT_EQ(client.inspect("life").bootConfig.cpus(), 3);

    // The fake service's model is edited for every machine, dev included; only life's logs are
    // read.
    changeState([](Json& model) {
        for (Json& machine : model["machines"]) {
            machine["stdioLog"] = "hello from life\n";
            machine["bootLog"] = "booting life\n";
        }
    });
    const auto logs = client.logs("life");
    // The order of the pair is fixed: stdio first, boot second.
    EXPECT_EQ(readAll(logs[0]), "hello from life\n");
    EXPECT_EQ(readAll(logs[1]), "booting life\n");

    client.stop("life");
    EXPECT_EQ(client.inspect("life").status, ContainerResource::RuntimeStatus::stopped);
    client.remove("life");
    EXPECT_FALSE(std::filesystem::exists(bundle.path));
    EXPECT_EQ(client.list().size(), 1u) << "only the fixture's machine";
    // The thrown error itself is internalError with the operation's message, so a check for a
    // missing machine has to look at the cause.
    EXPECT_EQ(failureOf([&] { client.inspect("life"); }).causeCode, Code::notFound);
}

} // namespace
} // namespace MachineAPIClient::test
