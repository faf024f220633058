/*
 * Runs a real server on a Unix socket in a temporary directory and drives it with clients,
 * checking replies, log entries, concurrency, disconnects and refusal of other users. The accept
 * loop blocks in listen() on its own thread, and cancel() is what ends it. Route handlers run on
 * the server's side and report through a shared probe; tests wait on its inboxes before they
 * assert, so that results do not depend on timing. The last test forks a child under another user
 * id and reads its verdict from the exit status.
 */
#include "ContainerXPC/XPCServer.h"
#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/TransportPeers.h"
#include "ContainerXPC/XPCClient.h"
#include "support/CapturedContainerLog.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ContainerXPC {
namespace {

using namespace std::chrono_literals;
using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using Transport::Connection;
using Transport::Listener;
using Transport::test::Inbox;

// Its test text, "bad name", does not mention a volume, so the invalidArgument expected for it has
// to come from the type and not from the words.
struct VolumeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reply is made from the request, which carries the context to answer on. A request without a
// value is echoed with 0, as the getter falls back to that.
XPCMessage echo(const XPCMessage& request) {
    XPCMessage reply = request.reply();
    reply.set("value", request.int64("value"));
    return reply;
}

// Chooses the exception by the request's "kind". A missing or unlisted kind falls through to the
// last throw, the error the server has no special code for.
[[noreturn]] void fail(const XPCMessage& request) {
    const std::string kind = request.string("kind").value_or("");
    if (kind == "runtime") {
        throw ContainerRuntimeError(Code::notFound, "volume data not found",
                                    std::make_exception_ptr(std::runtime_error("no such file")));
    }
    if (kind == "volume_type") {
        throw VolumeError("bad name");
    }
    if (kind == "volume_text") {
        throw std::runtime_error("Volume is busy");
    }
    throw std::runtime_error("disk on fire");
}

// State the route handlers share with the test; they own it, so a late request thread stays safe.
struct Probe {
    // Filled by the disconnect handlers, one object for each, in the order they run.
    Inbox disconnected;
    Inbox started;
    std::promise<void> release;
    // Built from the promise above, so it must stay declared after it. Setting the promise lets a
    // waiting slow handler finish; it can be set only once.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> echoes{0};
    std::atomic<bool> slowEnded{false};
};

// Handlers that need only the request are wrapped by route(); the others take the session, to
// register disconnect handlers, and a stop token that tells them when their client has gone. Each
// handler copies the shared pointer to the probe.
XPCServer::Routes routes(const std::shared_ptr<Probe>& probe) {
    return {
        {"echo", XPCServer::route([probe](const XPCMessage& request) {
             // Counted here and not in echo(), since the other routes build their replies with the
             // same function.
             ++probe->echoes;
             return echo(request);
         })},
        {"fail", XPCServer::route([](const XPCMessage& request) -> XPCMessage { fail(request); })},
        {"register",
         [probe](const XPCMessage& request, XPCServerSession& session, std::stop_token) {
             // The number is copied into the callback, which runs when the connection ends, long
             // after this request is done.
             session.onDisconnect([probe, n = request.int64("value")] { probe->disconnected.put(Object::int64(n)); });
             return echo(request);
         }},
        // Waits until the test releases it or its client goes.
        {"slow",
         [probe](const XPCMessage& request, XPCServerSession& session, std::stop_token clientGone) {
             // Registered before the start is signalled, so a test that has seen "started" can
             // close the client and count on this callback.
             session.onDisconnect([probe] { probe->disconnected.put(Object::string("slow")); });
             probe->started.put(Object::boolean(true));
             // Checks two independent signals in turn: the wait returns after at most about a
             // millisecond without a release, and the stop token is then looked at again.
             while (!clientGone.stop_requested() && probe->released.wait_for(1ms) != std::future_status::ready) {
             }
             probe->slowEnded = true;
             return echo(request);
         }},
    };
}

// Members are built in declaration order: the log and the probe must come before the server that
// uses them, and the thread comes last. The thread is started in the constructor body, when the
// server is complete.
class XPCServerTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    XPCServerTest() {
        // A client that comes before listen() has activated the listener finds it within its connect window.
        serving = std::jthread([this] { server.listen(); });
    }
    ~XPCServerTest() override {
        // Must precede the join, since listen() does not return until it is cancelled. One test
        // cancels and joins by itself, so cancel() has to bear a second call and the thread may no
        // longer be joinable.
        server.cancel();
        if (serving.joinable()) {
            serving.join();
        }
    }

    // Opens a new connection for each call. The client is shared so that a lambda on another
    // thread can keep it alive.
    std::shared_ptr<XPCClient> connect() const {
        return std::make_shared<XPCClient>(Connection::toSocketPath(tempPath() / "service"), "test");
    }
    std::vector<std::string> loggedMessages() const {
        std::vector<std::string> messages;
        for (const auto& entry : log.entries()) {
            messages.push_back(entry.message);
        }
        return messages;
    }

    pallinor::test::CapturedContainerLog log;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    XPCServer server{Listener::atSocketPath(tempPath() / "service"), routes(probe), log.logger()};
    std::jthread serving;
};

// An empty route means a request with no route key at all. The logged metadata is compared as a
// whole, so an extra or missing entry fails.
struct FailureRow {
    std::string name;
    std::optional<std::string> route;
    std::string kind;
    Code code;
    std::string message;
    ContainerLog::LogMetadata logged;
};

class XPCServerFailureTest : public XPCServerTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(XPCServerFailureTest, IsAnsweredAndLogged) {
    XPCMessage request = GetParam().route ? XPCMessage(*GetParam().route) : XPCMessage(Object::dictionary());
    request.set("kind", GetParam().kind);
    try {
        connect()->send(request);
        ADD_FAILURE() << "no error reply";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), GetParam().code);
        EXPECT_EQ(error.message(), GetParam().message);
    }
    // Read straight after the reply with no wait, so the server has to log the failure before it
    // answers. Exactly one entry also means that the client's leaving adds none.
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, ContainerLog::LogLevel::error);
    // An empty optional compares unequal to "fail", so the row without a route needs no separate
    // check.
    const bool handlerThrew = GetParam().route == "fail";
    EXPECT_EQ(entries[0].message, handlerThrew       ? "route handler threw an error"
                                  : GetParam().route ? "invalid request - unknown route"
                                                     : "invalid request - empty route");
    EXPECT_EQ(entries[0].metadata, GetParam().logged);
}

// Both routing mistakes give the client the same "invalid request"; only the log tells them apart.
// For a runtime error the reply folds the cause into the message, while the log also names the
// code. An exception tied to volumes by type or text becomes invalidArgument, and "disk on fire"
// becomes unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, XPCServerFailureTest,
    ::testing::Values(
        FailureRow{"empty_route", std::nullopt, "", Code::invalidArgument, "invalid request", {}},
        FailureRow{"unknown_route", "nope", "", Code::invalidArgument, "invalid request", {{"route", "nope"}}},
        FailureRow{"runtime_error_with_cause",
                   "fail",
                   "runtime",
                   Code::notFound,
                   R"(volume data not found (cause: "no such file"))",
                   {{"route", "fail"}, {"error", R"(notFound: "volume data not found" (cause: "no such file"))"}}},
        FailureRow{"volume_error_type",
                   "fail",
                   "volume_type",
                   Code::invalidArgument,
                   "bad name",
                   {{"route", "fail"}, {"error", "bad name"}}},
        FailureRow{"volume_in_text",
                   "fail",
                   "volume_text",
                   Code::invalidArgument,
                   "Volume is busy",
                   {{"route", "fail"}, {"error", "Volume is busy"}}},
        FailureRow{"other_error",
                   "fail",
                   "other",
                   Code::unknown,
                   "disk on fire",
                   {{"route", "fail"}, {"error", "disk on fire"}}}),
    pallinor::test::CaseName());

TEST_F(XPCServerTest, RequestsOfOneConnectionRunConcurrently) {
    auto client = connect();
    // The async policy is needed: a deferred call would not run until get(), and the wait for
    // "started" below would have nothing to wait for.
    auto slow = std::async(std::launch::async, [client] { return client->send(XPCMessage("slow")); });
    ASSERT_TRUE(probe->started.next());
    XPCMessage quick("echo");
    quick.set("value", std::int64_t{5});
    // A server that took requests one at a time would hang here, because the slow handler ends
    // only after the release further down.
    EXPECT_EQ(client->send(quick).int64("value"), 5) << "answered while the slow handler still runs";
    EXPECT_FALSE(probe->slowEnded);
    probe->release.set_value();
    EXPECT_NO_THROW(slow.get());
}

TEST_F(XPCServerTest, DisconnectHandlersRunOnceEachInOrderAndAClientEndingNormallyIsNotLogged) {
    auto client = connect();
    for (std::int64_t n : {1, 2}) {
        XPCMessage request("register");
        request.set("value", n);
        // The blocking send returns once the handler has answered, so callback 1 is registered
        // before callback 2.
        client->send(request);
    }
    client->close();
    EXPECT_EQ(probe->disconnected.next().int64Value(), 1);
    EXPECT_EQ(probe->disconnected.next().int64Value(), 2);
    std::this_thread::sleep_for(50ms); // nothing more may come; absence has no event to wait on
    EXPECT_EQ(probe->disconnected.count(), 2u);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(XPCServerTest, ClientGoingBeforeAnyRequestWasHandledIsLoggedAndStopsItsHandler) {
    auto client = connect();
    client->sendAsync(XPCMessage("slow"), std::nullopt, [](XPCResult) {});
    ASSERT_TRUE(probe->started.next());
    client->close();
    // slowEnded is checked next without waiting, which holds only if disconnect callbacks run
    // after the running handler has returned.
    EXPECT_EQ(probe->disconnected.next().stringValue(), "slow");
    EXPECT_TRUE(probe->slowEnded) << "the handler saw its client go";
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"xpc client handler connection error"});
    EXPECT_EQ(log.entries().at(0).metadata.at("error"), "Connection invalid");
}

TEST_F(XPCServerTest, ListenReturnsOnlyAfterEveryConnectionHasEnded) {
    auto client = connect();
    client->sendAsync(XPCMessage("slow"), std::nullopt, [](XPCResult) {});
    ASSERT_TRUE(probe->started.next());
    // The client is still connected; cancelling the server has to end its connection and stop the
    // slow handler. The join then takes the place of any wait, as listen() may return only when
    // that is done.
    server.cancel();
    serving.join();
    EXPECT_TRUE(probe->slowEnded);
    EXPECT_EQ(probe->disconnected.count(), 1u);
}

// In a child process that has become another user: sends an echo request over a raw socket and exits 0 when
// the reply is the unauthorized error.
int requestAsNobody(const std::filesystem::path& socket) {
    // The group goes first, because a process that has given up root may no longer change it. Each
    // failing step returns its own number, which the parent prints as part of the child's status.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
        return 10;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return 11;
    }
    const auto frame = Transport::encodeFrame(Transport::FrameKind::request, 1, XPCMessage("echo").underlying());
    if (::write(fd, frame.bytes.data(), frame.bytes.size()) != static_cast<ssize_t>(frame.bytes.size())) {
        return 12;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    // The reply may arrive in pieces, so bytes are gathered until the header can be parsed and
    // then until the length it announces is reached. With a body of 40 bytes, decoding starts at
    // exactly the header size plus 40.
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + count);
        if (bytes.size() >= Transport::frameHeaderSize) {
            const auto header = Transport::parseFrameHeader(
                std::span<const std::uint8_t, Transport::frameHeaderSize>(bytes.data(), Transport::frameHeaderSize));
            if (bytes.size() == Transport::frameHeaderSize + header.bodyLength) {
                const XPCMessage reply(
                    Transport::decodeFrameBody(std::span(bytes).subspan(Transport::frameHeaderSize), {}));
                try {
                    reply.error();
                } catch (const ContainerRuntimeError& error) {
                    return error.code() == Code::invalidState && error.message() == "unauthorized request" ? 0 : 13;
                }
                return 14;
            }
        }
    }
    // The server closed the stream or the read failed before a whole reply was there.
    return 15;
}

TEST(XPCServerUidTest, RequestOfAnotherUserIsRefusedAndNoHandlerRuns) {
    // Only root can switch to another user id, so the test is skipped for an ordinary user.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer as another user";
    }
    pallinor::test::TemporaryDirectory folder;
    // The other user has to pass through both folders to reach the socket, hence the separate
    // folder and the wider modes set below.
    const auto open = folder.path() / "open";
    std::filesystem::create_directory(open);
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(open.c_str(), 0777);
    pallinor::test::CapturedContainerLog log;
    auto probe = std::make_shared<Probe>();
    XPCServer server(Listener::atSocketPath(open / "service"), routes(probe), log.logger());
    std::jthread serving([&server] { server.listen(); });
    // Its mode is opened to the other user once the file is there; the child's connect waits for it to listen.
    for (int i = 0; i < 10'000 && !std::filesystem::exists(open / "service"); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    // Connecting to a Unix socket needs write permission on its file. Without this the child would
    // fail in connect() and never reach the server's own user check.
    ASSERT_EQ(::chmod((open / "service").c_str(), 0777), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs none of the parent's destructors or test teardown
    // on its copy of the server.
    if (child == 0) {
        ::_exit(requestAsNobody(open / "service"));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(probe->echoes, 0);
    server.cancel();
    // Once listen() has returned the connections have ended, so the log is read when the server
    // has finished with the child.
    serving.join();
    const auto entries = log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message, "unauthorized request - uid mismatch");
    EXPECT_EQ(entries[0].metadata, (ContainerLog::LogMetadata{{"client_euid", "65534"}, {"server_euid", "0"}}));
}

} // namespace
} // namespace ContainerXPC
