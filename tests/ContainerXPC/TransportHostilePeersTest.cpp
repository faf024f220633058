// The message layer against peers that misbehave or are not ready: a service that is not listening yet or is
// too busy to accept, a reply cut short by its sender's end, frames cut short or left unfinished, and a caller
// that waits for a reply from inside a handler of its own connection. Each peer is a raw socket of the test's
// own, so that it can do what the layer itself never would.
#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/ConnectionCore.h"
#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/Transport/FrameReader.h"
#include "ContainerXPC/Transport/Listener.h"
#include "ContainerXPC/TransportPeers.h"
#include "ContainerXPC/XPCClient.h"
#include "ContainerXPC/XPCServer.h"
#include "support/CapturedContainerLog.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ContainerXPC::Transport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::EchoServer;
using test::Inbox;

sockaddr_un socketAddress(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A socket of the test's own at a path: bound at once, listening when told.
class RawService {
public:
    explicit RawService(const fs::path& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const sockaddr_un address = socketAddress(path);
        EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    void listen(int backlog = 16) const { EXPECT_EQ(::listen(fd_.get(), backlog), 0); }
    // The next peer, non-blocking as the layer's own peers are.
    pallinor::FileDescriptor accept() const {
        return pallinor::FileDescriptor(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    }
    // Ends the socket: a connect that still waits for it gives up.
    void close() { fd_.reset(); }

private:
    pallinor::FileDescriptor fd_;
};

pallinor::FileDescriptor rawConnect(const fs::path& path, int flags = 0) {
    pallinor::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
    const sockaddr_un address = socketAddress(path);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return fd;
}

std::vector<std::uint8_t> frameBytes(FrameKind kind, std::uint64_t requestId, const Object& message) {
    const EncodedFrame frame = encodeFrame(kind, requestId, message);
    EXPECT_TRUE(frame.shared.empty()) << "a small message is all in its bytes";
    return frame.bytes;
}

void writeAll(int fd, std::span<const std::uint8_t> bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Whether the peer at `fd` closes its end within `within`: a read gives the end, not bytes.
bool closedByPeer(int fd, std::chrono::milliseconds within) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(within.count())) != 1) {
        return false;
    }
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Holds a reactor loop in a posted task, so that what peers send meanwhile is found there at once when it goes
// on: their bytes and their end in one readiness, as a loop that is busy elsewhere finds them.
class HeldLoop {
public:
    explicit HeldLoop(Reactor::Loop& loop) {
        auto running = std::make_shared<std::promise<void>>();
        auto started = running->get_future();
        loop.post([running, released = released_.get_future().share()] {
            running->set_value();
            released.wait();
        });
        started.wait();
    }
    ~HeldLoop() { release(); }
    void release() {
        if (!released) {
            released = true;
            released_.set_value();
        }
    }

private:
    std::promise<void> released_;
    bool released = false;
};

std::size_t countEntries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Polls `condition` for up to `within`: for the release of threads and descriptors, which nothing announces.
bool becomesTrue(const std::function<bool()>& condition, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class TransportHostilePeersTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    fs::path socketPath() const { return tempPath() / "service"; }
    std::shared_ptr<Connection> client() const {
        auto connection = Connection::toSocketPath(socketPath());
        connection->setEventHandler([](const Object&) {});
        connection->activate();
        return connection;
    }
};

struct LateServiceRow {
    std::string name;
    bool boundBeforeItListens;
};

class LateServiceTest : public TransportHostilePeersTest, public ::testing::WithParamInterface<LateServiceRow> {};

TEST_P(LateServiceTest, IsReachedOnceItListensWithinTheConnectWindow) {
    std::optional<RawService> raw;
    if (GetParam().boundBeforeItListens) {
        raw.emplace(socketPath());
    }
    auto connection = client();
    auto reply = std::async(std::launch::async,
                            [connection] { return connection->sendWithReplySync(Object::dictionary(), 60s); });
    // Refused meanwhile, by the missing file or by the socket that does not listen yet.
    ASSERT_EQ(reply.wait_for(100ms), std::future_status::timeout);
    std::shared_ptr<Connection> peer;
    std::optional<EchoServer> echoServer;
    if (raw) {
        raw->listen();
        auto accepted = raw->accept();
        ASSERT_TRUE(accepted.isOpen());
        const int fd = accepted.get();
        peer = Connection::Core::makePeer(::dup(fd), peerCredentials(fd));
        peer->setEventHandler([weak = std::weak_ptr<Connection>(peer)](const Object& message) {
            if (auto self = weak.lock(); self && message.type() == ObjectType::dictionary) {
                self->send(test::echo(message));
            }
        });
        peer->activate();
    } else {
        echoServer.emplace(socketPath());
    }
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(reply.get().type(), ObjectType::dictionary);
    connection->cancel();
}

INSTANTIATE_TEST_SUITE_P(Table, LateServiceTest,
                         ::testing::Values(LateServiceRow{"socket_not_there_yet", false},
                                           LateServiceRow{"bound_but_not_listening_yet", true}),
                         pallinor::test::CaseName());

TEST_F(TransportHostilePeersTest, ConnectToAFullBacklogEndsWithItsWindowAndCancelEndsItAtOnce) {
    RawService raw(socketPath());
    raw.listen(0);
    std::vector<pallinor::FileDescriptor> waiting; // connected, never accepted
    for (int i = 0; i < 64; ++i) {
        auto fd = rawConnect(socketPath(), SOCK_NONBLOCK);
        if (!fd.isOpen()) {
            break;
        }
        waiting.push_back(std::move(fd));
    }
    ASSERT_FALSE(rawConnect(socketPath(), SOCK_NONBLOCK).isOpen()) << "the backlog is full";

    auto connection = client();
    Inbox reply;
    auto windowed = std::async(std::launch::async, [connection, reply] {
        connection->sendWithReply(Object::dictionary(), reply.handler(), 200ms);
    });
    const bool windowEnded = windowed.wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(windowEnded) << "the connect waits past its window";
    if (windowEnded) {
        EXPECT_TRUE(reply.next(20s) == Object::connectionInterrupted());
    }

    auto unbounded = std::async(std::launch::async,
                                [connection] { return connection->sendWithReplySync(Object::dictionary(), 1h); });
    ASSERT_EQ(unbounded.wait_for(50ms), std::future_status::timeout);
    auto cancelled = std::async(std::launch::async, [connection] { connection->cancel(); });
    const bool cancelEnded = cancelled.wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(cancelEnded) << "cancel() waits for the connect";
    const bool sendEnded = unbounded.wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(sendEnded) << "cancel() does not end a waiting connect";
    raw.close(); // lets a connect that still waits go, so that the test ends either way
    if (sendEnded) {
        EXPECT_TRUE(unbounded.get() == Object::connectionInvalid());
    }
}

// The reply to the first request on `peer`, cut after `keep` of its bytes.
std::vector<std::uint8_t> cutReply(std::size_t keep) {
    Object reply = Object::dictionary();
    reply.set("value", Object::string(std::string(60, 'r')));
    auto bytes = frameBytes(FrameKind::reply, 1, reply);
    bytes.resize(keep);
    return bytes;
}

TEST_F(TransportHostilePeersTest, ReplyCutShortByTheServicesEndFailsAnUntimedAsyncSendAtOnce) {
    RawService raw(socketPath());
    raw.listen();
    auto connection = client();
    connection->core()->frameDeadline = std::chrono::hours(1); // only the end may end it
    auto xpcClient = std::make_shared<XPCClient>(connection, "raw");
    Inbox outcome;
    xpcClient->sendAsync(XPCMessage("ping"), std::nullopt, [outcome](XPCResult result) {
        try {
            result.get();
            outcome.put(Object::string("reply"));
        } catch (const Cofferly::ContainerRuntimeError& error) {
            outcome.put(Object::string(error.message()));
        }
    });
    auto peer = raw.accept();
    ASSERT_TRUE(peer.isOpen());
    {
        // The cut reply and the end arrive together, as when the client's loop is busy when they come.
        HeldLoop held(connection->core()->loop);
        writeAll(peer.get(), cutReply(5));
        peer.reset();
    }
    const Object result = outcome.next(20s);
    EXPECT_EQ(result.type() == ObjectType::string ? result.stringValue() : "nothing",
              "XPC connection error: Connection interrupted");
}

// The server half with its routes, on a listener of the test's own.
class HostilePeersServerTest : public TransportHostilePeersTest {
protected:
    void serve(Connection::Duration frameDeadline) {
        auto listener = Listener::atSocketPath(socketPath());
        listener->setFrameDeadline(frameDeadline);
        server_ = std::make_unique<XPCServer>(
            std::move(listener),
            XPCServer::Routes{{"echo", XPCServer::route([](const XPCMessage& request) { return request.reply(); })}},
            log_.logger());
        serving_ = std::jthread([server = server_.get()] { server->listen(); });
        // Known to listen once a request of ours is answered.
        auto probe = std::make_shared<XPCClient>(Connection::toSocketPath(socketPath()), "probe");
        probe->send(XPCMessage("echo"), 30s);
        probe->close();
    }
    void TearDown() override {
        if (server_) {
            server_->cancel();
        }
        if (serving_.joinable()) {
            serving_.join();
        }
    }

private:
    pallinor::test::CapturedContainerLog log_;
    std::unique_ptr<XPCServer> server_;
    std::jthread serving_;
};

TEST_F(HostilePeersServerTest, PeersThatCloseWithACutFrameLeaveNoThreadOrDescriptorBehind) {
    serve(std::chrono::hours(1)); // only their end may end them
    // The probe's own connection may still be going: it only makes the counts to come back to higher.
    const std::size_t threads = countEntries("/proc/self/task");
    const std::size_t descriptors = countEntries("/proc/self/fd");
    Object request = XPCMessage("echo").underlying();
    request.set("padding", Object::string(std::string(40, 'p')));
    const auto frame = frameBytes(FrameKind::request, 1, request);
    const std::vector<std::uint8_t> cut(frame.begin(), frame.begin() + frameHeaderSize + 20);
    {
        // Bytes and end together, as a busy server finds them.
        std::vector<std::unique_ptr<HeldLoop>> held;
        for (unsigned i = 0; i < Reactor::threads; ++i) {
            held.push_back(std::make_unique<HeldLoop>(Reactor::shared().loop()));
        }
        for (int i = 0; i < 50; ++i) {
            auto peer = rawConnect(socketPath());
            ASSERT_TRUE(peer.isOpen());
            writeAll(peer.get(), cut);
        }
    }
    EXPECT_TRUE(becomesTrue([&] { return countEntries("/proc/self/task") <= threads; }, 20s))
        << countEntries("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_TRUE(becomesTrue([&] { return countEntries("/proc/self/fd") <= descriptors; }, 20s))
        << countEntries("/proc/self/fd") << " descriptors, " << descriptors << " before";
}

TEST_F(HostilePeersServerTest, FrameLeftUnfinishedEndsItsConnectionAtTheDeadline) {
    serve(300ms);
    Object request = XPCMessage("echo").underlying();
    const auto frame = frameBytes(FrameKind::request, 1, request);
    auto peer = rawConnect(socketPath());
    ASSERT_TRUE(peer.isOpen());
    writeAll(peer.get(), std::span(frame).first(frameHeaderSize + 3));
    EXPECT_TRUE(closedByPeer(peer.get(), 20s)) << "the half-sent frame is held";
}

TEST_F(HostilePeersServerTest, FramesThatEachCompleteInTimeKeepTheirConnectionPastTheDeadline) {
    serve(300ms);
    auto peer = rawConnect(socketPath());
    ASSERT_TRUE(peer.isOpen());
    // Each frame comes in two parts 150 ms apart: each completes in time, all of them take longer than that.
    constexpr int frames = 4;
    for (int i = 1; i <= frames; ++i) {
        const auto frame =
            frameBytes(FrameKind::request, static_cast<std::uint64_t>(i), XPCMessage("echo").underlying());
        writeAll(peer.get(), std::span(frame).first(frameHeaderSize + 2));
        std::this_thread::sleep_for(150ms);
        writeAll(peer.get(), std::span(frame).subspan(frameHeaderSize + 2));
    }
    FrameReader reader;
    int replies = 0;
    while (replies < frames) {
        pollfd ready{peer.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 20'000), 1) << replies << " replies";
        const auto room = reader.room();
        const ssize_t count = ::recv(peer.get(), room.data(), room.size(), 0);
        ASSERT_GT(count, 0) << "the connection ended after " << replies << " replies";
        reader.received(static_cast<std::size_t>(count));
        while (auto reply = reader.next()) {
            EXPECT_EQ(reply->header.kind, FrameKind::reply);
            ++replies;
        }
    }
}

struct ReentrantRow {
    std::string name;
    std::size_t dataSize; // larger than the socket takes at once: the caller must write the rest itself
};

class ReentrantSendTest : public TransportHostilePeersTest, public ::testing::WithParamInterface<ReentrantRow> {};

TEST_P(ReentrantSendTest, WaitingForAReplyInsideAReplyHandlerOfTheSameConnectionIsAnswered) {
    EchoServer server(socketPath());
    auto connection = client();
    Object second = Object::dictionary();
    second.set("data", Object::data(Object::Bytes(GetParam().dataSize, 7)));
    Inbox inner;
    connection->sendWithReply(Object::dictionary(),
                              [weak = std::weak_ptr<Connection>(connection), second, inner](const Object&) {
                                  if (auto self = weak.lock()) {
                                      inner.put(self->sendWithReplySync(second));
                                  }
                              });
    const Object answer = inner.next(20s);
    EXPECT_EQ(answer.type(), ObjectType::dictionary);
    if (answer.type() == ObjectType::dictionary) {
        EXPECT_EQ(answer.get("data").dataValue()->size(), GetParam().dataSize);
    }
    connection->cancel(); // wakes a handler still waiting, so that the test ends either way
}

INSTANTIATE_TEST_SUITE_P(Table, ReentrantSendTest,
                         ::testing::Values(ReentrantRow{"small", 16}, ReentrantRow{"larger_than_the_socket", 8 << 20}),
                         pallinor::test::CaseName());

} // namespace
} // namespace ContainerXPC::Transport
