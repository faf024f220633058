// The fake container services themselves: the label filters of a raw containerList, scripted faults, the
// request log, a container's life, a machine's life on its bundle, and the daemon's restart and death.
#include "support/CaseName.h"
#include "support/services/FakeContainerServicesTest.h"

#include "ContainerXPC/XPCClient.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pallinor {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCClient;
using ContainerXPC::XPCMessage;
using ContainerXPC::XPCResult;
using test::readFile;
using test::writeFile;

// These names choose the service a client connects to, and socketPath takes the same name to find
// the socket file.
constexpr const char* apiServer = "div.azeva.ririzurud.apiserver";
constexpr const char* imagesService = "div.azeva.ririzurud.core.container-core-images";
constexpr const char* machineService = "div.azeva.ririzurud.core.machine-apiserver";

// JSON travels as a data value holding its text, not as a string value, which is why the request
// log shows such a key with the type "data".
void setJson(XPCMessage& message, const char* key, const Json& value) {
    const std::string text = dumpJson(value);
    message.set(key, XPCMessage::Bytes(text.begin(), text.end()));
}

// A key that the reply lacks gives a null Json instead of an error, so the test fails at its own
// comparison.
Json replyJson(const XPCMessage& reply, const char* key) {
    const auto bytes = reply.dataNoCopy(key);
    return bytes ? parseJson(std::string(bytes->begin(), bytes->end())) : Json();
}

// Reads up to the end of the file or the first error, in pieces of at most 256 bytes. The
// descriptor is not closed here; it stays with the caller's handle.
std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Adds the steps shared by the tests below: build a request, send it, and read JSON from the
// reply. A failing request surfaces as a thrown ContainerRuntimeError, which the tests catch to
// compare code and message.
class FakeContainerServicesSelfTest : public test::FakeContainerServicesTest {
protected:
    // The fill function runs before this returns, so a lambda passed here may capture locals by
    // reference. An empty one is skipped, because calling an empty std::function throws.
    XPCMessage request(const char* route, const std::function<void(XPCMessage&)>& fill = {}) {
        XPCMessage message(route);
        if (fill) {
            fill(message);
        }
        return message;
    }
    // Each request gets a client of its own, so a connection closed by one fault does not affect
    // the next request. The client runs on the fixture's clock, which a test can move by hand.
    XPCMessage send(const char* service, const XPCMessage& message) {
        return XPCClient(service, clock()).send(message);
    }
    XPCMessage listContainers(const Json& filters) {
        return send(apiServer, request("containerList", [&](XPCMessage& m) { setJson(m, "listFilters", filters); }));
    }
    // Keeps the order of the reply, so callers compare the order of the containers as well as
    // their ids.
    std::vector<std::string> listedIds(const Json& filters) {
        std::vector<std::string> ids;
        for (const Json& snapshot : replyJson(listContainers(filters), "containers")) {
            ids.push_back(snapshot["configuration"]["id"].get<std::string>());
        }
        return ids;
    }
};

struct FilterCase {
    std::string name;
    Json filters;
    std::vector<std::string> ids;
};

// The base fixture is already a GoogleTest test class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class ContainerListFilterTest : public FakeContainerServicesSelfTest,
                                public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ContainerListFilterTest, ListsTheFixtureContainersTheFiltersPick) {
    useFixture("containers");
    startHost({"api"});
    EXPECT_EQ(listedIds(GetParam().filters), GetParam().ids);
}

// An empty ids array or labels object sets no limit, so the first row lists every container of the
// fixture. The ids row asks for job before web and still gets web first: the reply does not follow
// the order of the filter. In notMachine, dev drops out because its label is exactly "machine".
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerListFilterTest,
    ::testing::Values(
        FilterCase{"none", {{"ids", Json::array()}, {"labels", Json::object()}}, {"web", "job", "dev"}},
        FilterCase{"ids", {{"ids", {"job", "web"}}, {"labels", Json::object()}}, {"web", "job"}},
        FilterCase{
            "status", {{"ids", Json::array()}, {"status", "running"}, {"labels", Json::object()}}, {"web", "dev"}},
        // A lookahead, which needs PCRE2; the containers without the label match as the empty text.
        FilterCase{"notMachine",
                   {{"ids", Json::array()}, {"labels", {{"div.azeva.ririzurud.plugin", "^(?!machine$)"}}}},
                   {"web", "job"}},
        FilterCase{"labelValue", {{"ids", Json::array()}, {"labels", {{"app", "^batch$"}}}}, {"job"}}),
    test::CaseName());

TEST_F(FakeContainerServicesSelfTest, AnInvalidLabelPatternFailsTheList) {
    startHost({"api"});
    try {
        listContainers({{"ids", Json::array()}, {"labels", {{"app", "(unclosed"}}}});
        FAIL() << "the list succeeded";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::invalidArgument);
        // Searching backwards from position 0 makes this a test of the start of the message. The
        // opening parenthesis before "unclosed" belongs to the rejected pattern, and the text
        // after the colon is left open.
        EXPECT_EQ(error.message().rfind("invalid label filter (unclosed: ", 0), 0u) << error.message();
    }
}

TEST_F(FakeContainerServicesSelfTest, ScriptedErrorArrivesOnceWithItsCodeAndMessageAndEveryRequestIsLogged) {
    startHost({"api"});
    // The rule names both service and route and applies once, so the same list request fails the
    // first time and succeeds the second.
    setFaults(Json::array({{{"service", apiServer},
                            {"route", "containerList"},
                            {"error", {{"code", "notFound"}, {"message", "scripted"}}},
                            {"once", true}}}));
    const Json filters = {{"ids", Json::array()}, {"labels", Json::object()}};
    try {
        listContainers(filters);
        FAIL() << "the scripted error did not arrive";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::notFound);
        EXPECT_EQ(error.message(), "scripted");
    }
    EXPECT_NO_THROW(listContainers(filters));
    const std::vector<Json> requests = recordedRequests();
    // Two entries show that a request answered by a fault is logged like one that was served.
    ASSERT_EQ(requests.size(), 2u);
    // The entry is compared as a whole, so a new field in the log would fail here. The logged
    // value is the JSON text itself, hence dumpJson, and the user id is that of this process,
    // which sent the request.
    EXPECT_EQ(requests[0], (Json{{"service", apiServer},
                                 {"route", "containerList"},
                                 {"keys", {{"listFilters", {{"type", "data"}, {"value", dumpJson(filters)}}}}},
                                 {"euid", ::geteuid()}}));
}

TEST_F(FakeContainerServicesSelfTest, FaultsAmendTheReplyOrTheConnection) {
    startHost({"api"});
    // Three once-rules share a route and are used up in order, one for each request: the first
    // removes a key from the reply, the second replaces its bytes, and the third closes the
    // connection. The fourth request then gets the normal reply.
    setFaults(Json::array({{{"route", "networkList"}, {"omit", {"networkResources"}}, {"once", true}},
                           {{"route", "networkList"},
                            {"set", {{"networkResources", {{"type", "data"}, {"value", "{not json"}}}}},
                            {"once", true}},
                           {{"route", "networkList"}, {"closeConnection", true}, {"once", true}}}));
    EXPECT_FALSE(send(apiServer, request("networkList")).dataNoCopy("networkResources"));
    // Compared as raw bytes because the scripted value is not valid JSON and replyJson could not
    // parse it.
    EXPECT_EQ(send(apiServer, request("networkList")).data("networkResources"),
              (XPCMessage::Bytes{'{', 'n', 'o', 't', ' ', 'j', 's', 'o', 'n'}));
    try {
        send(apiServer, request("networkList"));
        FAIL() << "the connection was not closed";
    } catch (const ContainerRuntimeError& error) {
        // A connection closed before the reply reaches the caller as an interrupted error, not as
        // an empty message.
        EXPECT_EQ(error.code(), Code::interrupted);
    }
    const Json networks = replyJson(send(apiServer, request("networkList")), "networkResources");
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0]["configuration"]["labels"]["div.azeva.ririzurud.resource.role"], "builtin");
}

TEST_F(FakeContainerServicesSelfTest, DelayRunsOnTheManualClockBesideTheClientsTimeOut) {
    startHost({"api"});
    setFaults(Json::array({{{"route", "ping"}, {"delayMs", 5000}}}));
    auto client = std::make_shared<XPCClient>(apiServer, clock());
    // A std::promise cannot be copied, so the callback holds it through a shared pointer, which
    // also keeps it alive for as long as the callback exists.
    auto answered = std::make_shared<std::promise<XPCResult>>();
    client->sendAsync(request("ping"), std::chrono::seconds(10),
                      [answered](XPCResult result) { answered->set_value(std::move(result)); });
    // Both timers must be set before the clock moves. A delay that started after the advance would
    // count from the new time and still have its full five seconds to run.
    ASSERT_TRUE(clock().waitForTimers(2)) << "the client's time-out and the service's delay";
    // Five seconds complete the delay of 5000 ms but stay below the client's limit of ten, so the
    // answer comes before the time-out.
    clock().advance(std::chrono::seconds(5));
    EXPECT_EQ(answered->get_future().get().get().string("apiServerAppName"), "container-apiserver");
}

// Takes the new container "db" through create, bootstrap, start, kill and delete, each step
// building on the one before. The log and dial checks at the end use "web", which comes with the
// fixture.
TEST_F(FakeContainerServicesSelfTest, ContainerLifeFromCreateToDelete) {
    useFixture("containers");
    startHost({"api"});
    const auto withId = [](const char* id) {
        return [id](XPCMessage& m) {
            m.set("id", id);
        };
    };
    send(apiServer, request("containerCreate", [](XPCMessage& m) {
             setJson(m, "containerConfig", {{"id", "db"}, {"labels", Json::object()}});
             setJson(m, "kernel", Json::object());
             setJson(m, "containerOptions", Json::object());
         }));
    send(apiServer, request("containerBootstrap", [](XPCMessage& m) {
             m.set("id", "db");
             setJson(m, "dynamicEnv", Json::object());
         }));
    // The container's main process is addressed by the container's own id, so both keys hold "db".
    // Start, wait and kill all use this.
    const auto process = [](XPCMessage& m) {
        m.set("id", "db");
        m.set("processIdentifier", "db");
    };
    send(apiServer, request("containerStartProcess", process));
    EXPECT_EQ(listedIds({{"ids", {"db"}}, {"status", "running"}, {"labels", Json::object()}}),
              std::vector<std::string>{"db"});
    // containerWait does not answer until the process ends, so it needs a thread of its own while
    // this one sends the kill.
    auto waiting =
        std::async(std::launch::async, [this, process] { return send(apiServer, request("containerWait", process)); });
    // Still pending after 200 ms of real time means that the wait blocks on the running process.
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "wait returned early";
    send(apiServer, request("containerKill", [&](XPCMessage& m) {
             process(m);
             m.set("signal", "9");
         }));
    // 137 is 128 plus the signal number 9, the usual code for a process ended by SIGKILL.
    EXPECT_EQ(waiting.get().int64("exitCode"), 137);
    // The exit code is kept after the process has ended, so a late wait gets the same answer.
    EXPECT_EQ(send(apiServer, request("containerWait", process)).int64("exitCode"), 137) << "and again";
    send(apiServer, request("containerDelete", withId("db")));
    EXPECT_TRUE(listedIds({{"ids", {"db"}}, {"labels", Json::object()}}).empty());

    // The reply carries two handles in a fixed order: the container's output first, its boot log
    // second.
    const auto logs = send(apiServer, request("containerLogs", withId("web"))).fileHandles("logs");
    ASSERT_TRUE(logs);
    EXPECT_EQ(readAll((*logs)[0].get()), "web output\n");
    EXPECT_EQ(readAll((*logs)[1].get()), "web boot\n");

    const auto stream = send(apiServer, request("containerDial",
                                                [](XPCMessage& m) {
                                                    m.set("id", "web");
                                                    m.set("port", std::uint64_t{22});
                                                }))
                            .fileHandle("fd");
    ASSERT_TRUE(stream);
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the whole
    // test program.
    ASSERT_EQ(::send(stream->get(), "ping", 4, MSG_NOSIGNAL), 4);
    char echoed[4] = {};
    // A stream may deliver the four bytes in pieces, and MSG_WAITALL waits for all of them.
    ASSERT_EQ(::recv(stream->get(), echoed, sizeof echoed, MSG_WAITALL), 4);
    // The length is given because the buffer has no terminating null.
    EXPECT_EQ(std::string(echoed, 4), "ping");
}

// Follows one machine from creation to deletion and compares what the service reports with the
// files in its bundle, the folder machines/dev in the state.
TEST_F(FakeContainerServicesSelfTest, MachineLifeOnItsBundle) {
    startHost({"machine"});
    const Json configuration = {{"id", "dev"},
                                {"image",
                                 {{"reference", "registry.local/debian:12"},
                                  {"descriptor",
                                   {{"mediaType", "application/vnd.oci.image.index.v1+json"},
                                    {"digest", "sha256:" + std::string(64, 'a')},
                                    {"size", 512}}}}},
                                {"platform", {{"os", "linux"}, {"architecture", "arm64"}}},
                                {"userSetup", {{"username", "dev"}, {"uid", 501}, {"gid", 20}}}};
    send(machineService, request("createMachine", [&](XPCMessage& m) {
             setJson(m, "machineConfig", configuration);
             setJson(m, "machineResources", {{"setupScript", "#!/bin/sh\nuseradd dev\n"}});
             setJson(m, "bootConfig", {{"cpus", 2}, {"memory", "2g"}});
         }));
    const std::filesystem::path bundle = stateDirectory() / "machines" / "dev";
    // The names are compared as a complete ordered list, so an extra file in the bundle fails as
    // well as a missing one.
    EXPECT_EQ(test::fileNamesIn(bundle),
              (std::vector<std::string>{"boot-config.json", "config.json", "machine.initialized", "rootfs.ext4",
                                        "rootfs.json", "sbin.machine"}));
    // The setupScript sent with machineResources is stored under this name, with its text
    // unchanged.
    EXPECT_EQ(readFile(bundle / "sbin.machine" / "create-user.sh"), "#!/bin/sh\nuseradd dev\n");
    EXPECT_TRUE(readFile(bundle / "rootfs.ext4").starts_with("a small stand-in"));

    const Json listed = replyJson(send(machineService, request("listMachine")), "machines");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["configuration"]["id"], "dev");
    EXPECT_EQ(listed[0]["status"], "stopped");
    EXPECT_EQ(listed[0]["bootConfig"]["cpus"], 2);
    EXPECT_TRUE(listed[0]["createdDate"].is_number());
    EXPECT_TRUE(listed[0]["diskSize"].is_number_unsigned());
    // The file machine.initialized exists already at this point, so its presence does not mean the
    // machine is initialized. The first boot below makes the flag true and leaves "1" in the file.
    EXPECT_EQ(listed[0]["initialized"], false);

    const auto withId = [](XPCMessage& m) {
        m.set("id", "dev");
    };
    // The boot request that follows names no machine, so this default decides which one starts.
    send(machineService, request("setDefault", withId));
    const Json booted = replyJson(
        send(machineService, request("bootMachine", [](XPCMessage& m) { setJson(m, "dynamicEnv", Json::object()); })),
        "snapshot");
    EXPECT_EQ(booted["status"], "running");
    EXPECT_EQ(booted["initialized"], true);
    EXPECT_EQ(readFile(bundle / "machine.initialized"), "1");

    // The machine is running here: a new boot configuration is accepted without a stop, and
    // inspectMachine shows it at once.
    send(machineService, request("setConfig", [&](XPCMessage& m) {
             withId(m);
             setJson(m, "bootConfig", {{"cpus", 3}});
         }));
    EXPECT_EQ(replyJson(send(machineService, request("inspectMachine", withId)), "snapshot")["bootConfig"]["cpus"], 3);

    // The test writes both logs itself, with different texts, to pin the order of the handles:
    // stdio.log first, vminitd.log second.
    writeFile(bundle / "stdio.log", "console\n");
    writeFile(bundle / "vminitd.log", "booting\n");
    const auto logs = send(machineService, request("logsMachine", withId)).fileHandles("logs");
    ASSERT_TRUE(logs);
    EXPECT_EQ(readAll((*logs)[0].get()), "console\n");
    EXPECT_EQ(readAll((*logs)[1].get()), "booting\n");

    send(machineService, request("stopMachine", withId));
    send(machineService, request("deleteMachine", withId));
    EXPECT_FALSE(std::filesystem::exists(bundle));
    // Deleting the default machine clears the default too, so the reply has no id.
    EXPECT_FALSE(send(machineService, request("getDefault")).string("id"));
    try {
        send(machineService, request("deleteMachine", withId));
        ADD_FAILURE() << "deleted twice";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::notFound);
    }
}

// The underscore makes the name invalid. The definition is judged before anything is written, so
// after the refusal even the machines folder does not exist.
TEST_F(FakeContainerServicesSelfTest, MachineCreationJudgesTheDefinition) {
    startHost({"machine"});
    try {
        send(machineService, request("createMachine", [](XPCMessage& m) {
                 setJson(m, "machineConfig",
                         {{"id", "bad_name"},
                          {"image",
                           {{"reference", "r"}, {"descriptor", {{"mediaType", "m"}, {"digest", "d"}, {"size", 1}}}}},
                          {"platform", {{"os", "linux"}, {"architecture", "arm64"}}}});
                 setJson(m, "bootConfig", Json::object());
             }));
        ADD_FAILURE() << "created";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::invalidArgument);
        EXPECT_NE(error.message().find("machine name 'bad_name' must start"), std::string::npos) << error.message();
    }
    EXPECT_FALSE(std::filesystem::exists(stateDirectory() / "machines"));
}

TEST_F(FakeContainerServicesSelfTest, PathsFromRequestsStayInsideTheState) {
    useFixture("containers");
    startHost({"api"});
    writeFile(tempPath() / "source.txt", "copied");
    const auto copyTo = [&](const std::string& destination) {
        return request("containerCopyIn", [&](XPCMessage& m) {
            m.set("id", "web");
            m.set("sourcePath", (tempPath() / "source.txt").string());
            m.set("destinationPath", destination);
            m.set("fileMode", std::uint64_t{0644});
            // Needed because the destination /etc/app may not exist yet in the container's root
            // folder.
            m.set("createParents", true);
        });
    };
    send(apiServer, copyTo("/etc/app/source.txt"));
    EXPECT_EQ(readFile(stateDirectory() / "rootfs" / "web" / "etc" / "app" / "source.txt"), "copied");
    try {
        // Three steps up from rootfs/web lead past the state folder itself. Such a path is refused
        // with an error instead of being cut back to the container's root.
        send(apiServer, copyTo("/../../../escaped.txt"));
        FAIL() << "a path outside the container was written";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::invalidArgument);
    }
    EXPECT_FALSE(std::filesystem::exists(stateDirectory() / "escaped.txt"));
    try {
        send(apiServer, request("containerCreate", [](XPCMessage& m) {
                 setJson(m, "containerConfig", {{"id", "../outside"}});
                 setJson(m, "kernel", Json::object());
                 setJson(m, "containerOptions", Json::object());
             }));
        FAIL() << "a container id that climbs out of S was taken";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.message(), "invalid container name '../outside'");
    }
    EXPECT_FALSE(std::filesystem::exists(stateDirectory() / "outside"));
}

// An ingest takes three steps: start returns a session and a folder, the client writes its files
// straight into that folder, and complete turns them into blobs named by their digests. contentGet
// then finds a blob by digest alone.
TEST_F(FakeContainerServicesSelfTest, IngestedBlobIsServedUnderItsDigest) {
    startHost({"images"});
    const XPCMessage session = send(imagesService, request("contentIngestStart"));
    const std::string directory = session.string("directory").value_or("");
    // A reply without a directory becomes the empty text and stops the test here, before the write
    // below could land in the working folder.
    ASSERT_TRUE(directory.ends_with("/"));
    writeFile(std::filesystem::path(directory) / "blob", "hello");
    const XPCMessage completed = send(imagesService, request("contentIngestComplete", [&](XPCMessage& m) {
                                          m.set("ingestSessionId", *session.string("ingestSessionId"));
                                      }));
    // This is the SHA-256 of the five bytes "hello". The file name "blob" plays no part in it.
    const std::string digest = "sha256:2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
    EXPECT_EQ(replyJson(completed, "digests"), Json::array({digest}));
    const XPCMessage found =
        send(imagesService, request("contentGet", [&](XPCMessage& m) { m.set("digest", digest); }));
    EXPECT_EQ(readFile(found.string("contentPath").value_or("")), "hello");
    try {
        // A malformed digest is answered like an unknown one, with notFound rather than
        // invalidArgument.
        send(imagesService, request("contentGet", [](XPCMessage& m) { m.set("digest", "sha256:../../state.json"); }));
        FAIL() << "a digest that is no digest was served";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::notFound);
    }
}

TEST_F(FakeContainerServicesSelfTest, InstallKernelSendsProgressToTheRequestsEndpoint) {
    startHost({"api"});
    writeFile(tempPath() / "vmlinux", "kernel bytes");
    // Filled by the progress callback while the test's own thread polls it, so the mutex guards
    // the total. Shared ownership keeps it alive for as long as the callback does.
    struct Seen {
        std::mutex mutex;
        std::int64_t total = 0;
    };
    auto seen = std::make_shared<Seen>();
    XPCMessage install = request("installKernel", [&](XPCMessage& m) {
        m.set("kernelFilePath", (tempPath() / "vmlinux").string());
        m.set("kernelForce", false);
        setJson(m, "systemPlatform", {{"os", "linux"}, {"architecture", "arm64"}});
    });
    {
        // Takes the install request itself and therefore has to be built before that request is
        // sent; the service then knows where to report.
        ContainerAPIClient::ProgressUpdateClient progress(
            [seen](std::vector<TerminalProgress::ProgressUpdateEvent> batch) {
                std::lock_guard lock(seen->mutex);
                for (const auto& event : batch) {
                    // Other kinds of event may arrive in the same batch, but only the added sizes
                    // count towards the total.
                    if (event.kind == TerminalProgress::ProgressUpdateEvent::Kind::addSize) {
                        seen->total += event.value;
                    }
                }
            },
            install);
        send(apiServer, install);
        // Progress arrives apart from the reply, so the end of send does not mean that an event
        // has been seen. The loop polls for up to 30 seconds, and its condition releases the lock
        // before each sleep so that the callback can get in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && [&] {
            std::lock_guard lock(seen->mutex);
            return seen->total == 0;
        }()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        progress.finish();
    }
    // "kernel bytes" is 12 bytes long, so the reported sizes must add up to the whole file.
    EXPECT_EQ(seen->total, 12);
    const Json kernel = replyJson(
        send(apiServer, request("getDefaultKernel",
                                [](XPCMessage& m) {
                                    setJson(m, "systemPlatform", {{"os", "linux"}, {"architecture", "arm64"}});
                                })),
        "kernel");
    EXPECT_EQ(readFile(kernel["path"].get<std::string>()), "kernel bytes");
}

// Creates a volume, ends the daemon and starts another one. The second can know the volume only
// from the state on disk, since the two share no memory.
TEST_F(FakeContainerServicesSelfTest, StateSurvivesADaemonRestart) {
    startDaemon({"api"});
    // Unlike send(), this builds the client without the fixture's manual clock.
    XPCClient("div.azeva.ririzurud.apiserver").send(request("volumeCreate", [](XPCMessage& m) {
        m.set("volumeName", "data");
        m.set("volumeDriver", "local");
        setJson(m, "volumeDriverOpts", Json::object());
        setJson(m, "volumeLabels", Json::object());
    }));
    const int status = stopDaemon();
    // The daemon must have exited by itself with code 0; an end by signal makes WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(socketPath(apiServer))) << "a clean end removes the socket";
    startDaemon({"api"});
    const Json volumes = replyJson(XPCClient(apiServer).send(request("volumeList")), "volumes");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0]["name"], "data");
}

// Shows what a caller sees when the daemon dies while a request is open: an interrupted error
// instead of an endless wait.
TEST_F(FakeContainerServicesSelfTest, SigkillFailsAPendingRequestWithInterrupted) {
    startDaemon({"api"});
    // The daemon takes the request but does not answer, which keeps it pending until the kill.
    setFaults(Json::array({{{"route", "ping"}, {"noReply", true}}}));
    auto client = std::make_shared<XPCClient>(apiServer);
    auto answered = std::make_shared<std::promise<XPCResult>>();
    // With no time-out given, only the end of the connection can finish this request.
    client->sendAsync(request("ping"), std::nullopt,
                      [answered](XPCResult result) { answered->set_value(std::move(result)); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The log entry proves that the daemon has received the request. A kill before that could fail
    // the connection attempt instead of a pending request.
    while (recordedRequests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    killDaemon();
    try {
        // The first get waits for the callback's result; the second unwraps it and throws the
        // error it holds.
        answered->get_future().get().get();
        FAIL() << "the pending request succeeded";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::interrupted);
        EXPECT_EQ(error.message(), "XPC connection error: Connection interrupted");
    }
}

} // namespace
} // namespace pallinor
