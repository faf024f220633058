/*
 * Runs clients and listeners against each other over Unix sockets, almost always inside one
 * process, and checks what arrives: values, descriptors, errors, and their order. Handlers run on
 * other threads and put what they receive into an Inbox, where the test thread waits for it with
 * next(), so arrival is waited for and seldom slept for. Peers a listener hands out live in a
 * KeptPeers until it is cleared or its last holder goes, which is how a test drops a connection
 * from the server's side. Handlers are set before activate() wherever a test needs the events.
 * Malformed frames are made by damaging encoded ones and written through a raw socket.
 */
#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/Transport/ConnectionCore.h"
#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/Transport/Listener.h"
#include "ContainerXPC/TransportPeers.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ContainerXPC::Transport {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::EchoServer;
using test::Inbox;
using test::KeptPeers;

// Sends with a reply handler and waits on the test thread until the Inbox has something. A failed
// request also gives an object, such as connectionInterrupted, so callers check the type or a
// value of what comes back. If nothing comes within the default 120 seconds of next(), the test is
// marked failed and an empty Object is returned.
Object roundTrip(Connection& connection, const Object& request) {
    Inbox replies;
    connection.sendWithReply(request, replies.handler());
    return replies.next();
}

// The iterator's own descriptor on the folder is open while it counts, so the number is one too
// high each time. Only the difference between two calls means anything.
std::size_t openDescriptorCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class TransportTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    fs::path socketPath() const { return tempPath() / "service"; }
    // The handler is in place before activate(), so no early event is missed. All clients of one
    // test share the same inbox.
    std::shared_ptr<Connection> client() {
        auto connection = Connection::toSocketPath(socketPath());
        connection->setEventHandler(events.handler());
        connection->activate();
        return connection;
    }
    // Its state is held by a shared_ptr that the handlers copy, so an event delivered after the
    // fixture is destroyed still has somewhere to go.
    Inbox events;
};

struct ValueRow {
    std::string name;
    Object value;
};

// Mostly values at the edge of their kind: empty strings and data, the smallest signed and the
// largest unsigned integer, a negative date, a byte of 255, text beyond ASCII, and containers
// within the request's dictionary.
std::vector<ValueRow> valueRows() {
    Object nested = Object::dictionary();
    nested.set("inner", Object::string("text"));
    Object list = Object::array();
    list.append(Object::int64(-1));
    list.append(Object::string(""));
    return {
        {"string", Object::string("héllo")},
        {"empty_string", Object::string("")},
        {"data", Object::data({0, 1, 2, 255})},
        {"empty_data", Object::data({})},
        {"bool_true", Object::boolean(true)},
        {"bool_false", Object::boolean(false)},
        {"int64_min", Object::int64(std::numeric_limits<std::int64_t>::min())},
        {"uint64_max", Object::uint64(std::numeric_limits<std::uint64_t>::max())},
        {"date_negative", Object::date(-1'500'000'000)},
        {"endpoint", Object::endpoint("0123456789abcdef0123456789abcdef")},
        {"nested_dictionary", nested},
        {"array", list},
    };
}

class TransportValueTest : public TransportTest, public ::testing::WithParamInterface<ValueRow> {};

// The echo server copies the decoded value into its reply, so the value is encoded and decoded
// twice, once in each direction, before it is compared.
TEST_P(TransportValueTest, RoundTripsEveryValueKind) {
    EchoServer server(socketPath());
    auto connection = client();
    Object request = Object::dictionary();
    request.set("value", GetParam().value);
    const Object reply = roundTrip(*connection, request);
    ASSERT_EQ(reply.type(), ObjectType::dictionary);
    EXPECT_TRUE(reply.get("value") == GetParam().value);
    // Both ends run in this process, so the identity the socket reports for the other side must be
    // our own user and process id.
    EXPECT_EQ(reply.receivedContext()->peerEuid, ::geteuid());
    EXPECT_EQ(connection->remotePid(), ::getpid());
}

using pallinor::test::CaseName;
INSTANTIATE_TEST_SUITE_P(Table, TransportValueTest, ::testing::ValuesIn(valueRows()), CaseName());

TEST_F(TransportTest, BodyOfExactlySixtyFourMebibytesTravelsAndOneByteMoreIsRefused) {
    Object request = Object::dictionary();
    // The sum is 15 bytes, so data of maximumFrameBody - 15 bytes fills the body exactly. The key
    // must stay one byte long, or the sum no longer holds.
    const std::size_t overhead = 1 + 4 + 4 + 1 + 1 + 4; // dictionary tag, count, key length, key, data tag, length
    request.set("d", Object::data(Object::Bytes(maximumFrameBody - overhead, 7)));
    EXPECT_EQ(encodeFrame(FrameKind::request, 1, request).size(), frameHeaderSize + maximumFrameBody);
    EchoServer server(socketPath());
    auto connection = client();
    const Object reply = roundTrip(*connection, request);
    ASSERT_TRUE(reply.get("d").dataValue());
    EXPECT_EQ(reply.get("d").dataValue()->size(), maximumFrameBody - overhead);

    request.set("d", Object::data(Object::Bytes(maximumFrameBody - overhead + 1, 7)));
    // The refusal is thrown to the caller by the send itself and does not come through the reply
    // handler, which is why that handler is empty.
    EXPECT_THROW(connection->sendWithReply(request, [](const Object&) {}), FrameError);
}

// Error objects are made locally to report the state of a connection. One nested inside an
// ordinary dictionary must be caught as well, so the encoder has to check values and not just the
// outermost object.
TEST_F(TransportTest, ErrorAndConnectionObjectsNeverTravel) {
    Object request = Object::dictionary();
    request.set("e", Object::connectionInvalid());
    EXPECT_THROW(encodeFrame(FrameKind::oneWay, 0, request), FrameError);
}

struct MalformedRow {
    std::string name;
    // A function and not the bytes themselves, so that a row's frame is built only when its test
    // runs.
    std::function<std::vector<std::uint8_t>()> bytes;
    // Works as a switch: whatever the number, a row that is not zero sends exactly one descriptor
    // with its bytes.
    int descriptors = 0;
};

// Encodes a valid one-way frame and lets `change` damage it in place. Nothing is recomputed
// afterwards, so a change that adds or removes bytes must also correct the body length at offset
// 20.
std::vector<std::uint8_t> frameWith(const std::function<void(std::vector<std::uint8_t>&)>& change,
                                    const Object& body = Object::dictionary()) {
    auto bytes = encodeFrame(FrameKind::oneWay, 0, body).bytes;
    change(bytes);
    return bytes;
}

// Overwrites four bytes with the value, lowest byte first: 254 becomes FE 00 00 00. The bytes from
// `at` to `at + 3` must already exist. In the header the callers use offset 16 for the descriptor
// count and 20 for the body length; in the body, the entry count directly follows the dictionary's
// tag.
void putLength(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The depth counts the root: 1 gives a single empty dictionary, 64 gives the root and 63 below it.
Object deepDictionary(std::size_t depth) {
    Object root = Object::dictionary();
    Object current = root;
    for (std::size_t i = 1; i < depth; ++i) {
        Object child = Object::dictionary();
        // The child goes into its parent before it has an entry of its own. The nesting grows only
        // because `child` and the stored value are the same dictionary, so filling one later fills
        // the other.
        current.set("k", child);
        current = child;
    }
    return root;
}

// A frame of 65 nested dictionaries, one past what the encoder makes.
std::vector<std::uint8_t> tooDeepFrame() {
    auto bytes = encodeFrame(FrameKind::oneWay, 0, Object::dictionary()).bytes;
    // Keeps only the header of the encoded frame; the body is then written by hand, since the
    // encoder stops at 64 levels.
    bytes.resize(frameHeaderSize);
    for (int level = 0; level < 64; ++level) {
        // Ten bytes open one level: the dictionary tag, a count of 1, a key length of 1 and the
        // key. The value that must follow is the next level's dictionary.
        bytes.insert(bytes.end(), {1, 1, 0, 0, 0, 1, 0, 0, 0, 'k'});
    }
    // The innermost dictionary, the 65th, has a tag and a count of zero. The body is then 64 * 10
    // + 5 = 645 bytes, and the header is told so, leaving the depth as the only thing wrong.
    bytes.insert(bytes.end(), {1, 0, 0, 0, 0});
    putLength(bytes, 20, static_cast<std::uint32_t>(bytes.size() - frameHeaderSize));
    return bytes;
}

// A body whose dictionary claims two entries under the same key.
std::vector<std::uint8_t> duplicateKeyFrame() {
    Object body = Object::dictionary();
    body.set("a", Object::boolean(true));
    auto bytes = encodeFrame(FrameKind::oneWay, 0, body).bytes;
    // The entry starts after the dictionary's tag and its four-byte count. It is copied into a
    // vector of its own because a vector must not be given its own range to insert.
    const std::vector<std::uint8_t> entry(bytes.begin() + frameHeaderSize + 5, bytes.end());
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    // The count goes from 1 to 2 and the body length grows with the added bytes. With both
    // correct, the frame can be refused only for the repeated key.
    putLength(bytes, frameHeaderSize + 1, 2);
    putLength(bytes, 20, static_cast<std::uint32_t>(bytes.size() - frameHeaderSize));
    return bytes;
}

std::vector<MalformedRow> malformedRows() {
    Object withBool = Object::dictionary();
    withBool.set("b", Object::boolean(true));
    return {
        {"bad_magic",
         [] {
             return frameWith([](auto& b) { b[0] ^= 0xFF; });
         }},
        {"bad_kind",
         [] {
             return frameWith([](auto& b) { b[4] = 9; });
         }},
        {"bad_tag",
         [withBool] {
             // Offset 10 in the body is the tag of the value: one byte of dictionary tag, four of
             // count, four of key length and one for the key "b" come before it.
             return frameWith([](auto& b) { b[frameHeaderSize + 10] = 99; }, withBool);
         }},
        {"length_past_body",
         [] {
             // The dictionary claims five entries, but the body ends right after the count.
             return frameWith([](auto& b) { putLength(b, frameHeaderSize + 1, 5); });
         }},
        {"body_too_long",
         [] {
             // Only the header is wrong and no such body follows. The reader must refuse the
             // length as soon as it sees it; waiting for the rest would never end the connection.
             return frameWith([](auto& b) { putLength(b, 20, maximumFrameBody + 1); });
         }},
        {"too_many_descriptors",
         [] {
             return frameWith([](auto& b) { putLength(b, 16, 254); });
         }},
        {"nesting_over_64",
         [] {
             return tooDeepFrame();
         }},
        {"duplicate_key",
         [] {
             return duplicateKeyFrame();
         }},
        {"descriptor_index_out_of_range",
         [] {
             Object body = Object::dictionary();
             body.set("f", Object::fileDescriptor(0));
             // The last four bytes of this body are the descriptor's index. It names number 5
             // while the row sends a single descriptor, whose only index is 0.
             return frameWith([](auto& b) { putLength(b, b.size() - 4, 5); }, body);
         },
         1},
        {"descriptor_count_without_descriptors",
         [] {
             // The header announces one descriptor and the row sends none, the reverse of the last
             // row, where one arrives that the frame does not mention.
             return frameWith([](auto& b) { putLength(b, 16, 1); });
         }},
        {"descriptors_not_named", [] { return encodeFrame(FrameKind::oneWay, 0, Object::dictionary()).bytes; }, 1},
    };
}

class MalformedFrameTest : public TransportTest, public ::testing::WithParamInterface<MalformedRow> {};

// The deepest frame that is still accepted, so the nesting row tests the limit and not the encoder.
TEST_F(TransportTest, NestingOfSixtyFourTravels) {
    EchoServer server(socketPath());
    auto connection = client();
    // Goes through both ways, so the client's decoder must accept 64 levels as well as the
    // server's.
    EXPECT_EQ(roundTrip(*connection, deepDictionary(64)).type(), ObjectType::dictionary);
}

// Writes the row's bytes on a raw socket, past the client's own encoder, then looks at the
// connection from both ends: the accepted peer must report an error, and the raw socket must see
// the stream end.
TEST_P(MalformedFrameTest, ClosesTheConnection) {
    Inbox peerEvents;
    Inbox accepted;
    KeptPeers peers;
    auto listener = Listener::atSocketPath(socketPath());
    listener->setEventHandler(peers.accepting([peerEvents, accepted](const std::weak_ptr<Connection>&) {
        // Runs when the listener hands the peer out, so the test knows that the connection was
        // accepted before it sends anything.
        accepted.put(Object::boolean(true));
        return peerEvents.handler();
    }));
    listener->activate();
    const int raw = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath().c_str());
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(accepted.next());

    const auto bytes = GetParam().bytes();
    // Some rows carry a descriptor with the bytes, as a sender would.
    const int fds[1] = {::dup(0)};
    // iovec has no const form because it also serves for reading; sendmsg does not write through
    // the pointer.
    iovec vector{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr header{};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    // The buffer is read and written as a cmsghdr and needs that alignment. CMSG_SPACE counts the
    // padding after the data, while the CMSG_LEN stored in the message does not.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (GetParam().descriptors) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* message = CMSG_FIRSTHDR(&header);
        message->cmsg_level = SOL_SOCKET;
        message->cmsg_type = SCM_RIGHTS;
        message->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(message), fds, sizeof(int));
    }
    // Descriptors travel with the bytes of the same call, so the whole frame goes out at once and
    // a partial write counts as a failure.
    ASSERT_EQ(::sendmsg(raw, &header, MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::close(fds[0]);

    // A broken frame is reported as interrupted, whereas an accepted peer whose client ends
    // normally gets connectionInvalid, as MessageSentJustBeforeTheEndStillArrives checks.
    const Object event = peerEvents.next();
    EXPECT_TRUE(event == Object::connectionInterrupted()) << event.errorDescription();
    char byte;
    // The raw socket blocks, so this read waits for the close; zero is the end of the stream.
    EXPECT_EQ(::read(raw, &byte, 1), 0) << "the peer's end was closed";
    ::close(raw);
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedFrameTest, ::testing::ValuesIn(malformedRows()), CaseName());

TEST_F(TransportTest, PipeWriteEndSentToThePeerCarriesItsWrites) {
    EchoServer server(socketPath(), [](const Object& request) {
        auto fd = request.get("fd").duplicateFileDescriptor();
        EXPECT_TRUE(fd);
        // Written before the reply is sent, so the bytes are already in the pipe when the client's
        // round trip returns.
        EXPECT_EQ(::write(fd->get(), "hello", 5), 5);
        Object reply = Object::dictionary();
        reply.setReplyTarget(request.receivedContext());
        return reply;
    });
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    pallinor::FileDescriptor readEnd(ends[0]);
    Object request = Object::dictionary();
    // The object has to hold a duplicate: the original is closed straight after, before the
    // request is sent.
    request.set("fd", Object::fileDescriptor(ends[1]));
    ::close(ends[1]);
    auto connection = client();
    EXPECT_EQ(roundTrip(*connection, request).type(), ObjectType::dictionary);
    request = Object::dictionary(); // the last copy of the write end in this process
    char text[6] = {};
    EXPECT_EQ(::read(readEnd.get(), text, 5), 5);
    EXPECT_STREQ(text, "hello");
}

TEST_F(TransportTest, ArrayOfTwoDescriptorsArrivesInOrder) {
    EchoServer server(socketPath());
    int first[2];
    int second[2];
    ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
    Object pair = Object::array();
    // The array takes over the write ends, so the test closes only the two read ends itself.
    pair.append(Object::adoptFileDescriptor(pallinor::FileDescriptor(first[1])));
    pair.append(Object::adoptFileDescriptor(pallinor::FileDescriptor(second[1])));
    Object request = Object::dictionary();
    request.set("fds", pair);
    auto connection = client();
    const Object reply = roundTrip(*connection, request);
    const auto& items = reply.get("fds").items();
    ASSERT_EQ(items.size(), 2u);
    // Each pipe gets a different byte. Had the descriptors changed places on the way there or
    // back, the first pipe would give '2'.
    EXPECT_EQ(::write(items[0].fileDescriptorValue(), "1", 1), 1);
    EXPECT_EQ(::write(items[1].fileDescriptorValue(), "2", 1), 1);
    char byte = 0;
    EXPECT_EQ(::read(first[0], &byte, 1), 1);
    EXPECT_EQ(byte, '1');
    EXPECT_EQ(::read(second[0], &byte, 1), 1);
    EXPECT_EQ(byte, '2');
    ::close(first[0]);
    ::close(second[0]);
}

TEST_F(TransportTest, EndpointPassedToThePeerIsConnectedBack) {
    Inbox progress;
    KeptPeers progressPeers;
    // The listener has no path. The server can reach it only through the endpoint object that the
    // request carries, and its connection then arrives here as a new peer.
    auto anonymous = Listener::anonymous();
    anonymous->setEventHandler(progressPeers.accepting([progress](auto&&) { return progress.handler(); }));
    anonymous->activate();
    // The server's handler keeps its connection back; it outlives the test body, since the last delivery to the
    // handler comes after the server is gone.
    auto back = std::make_shared<std::shared_ptr<Connection>>();
    EchoServer server(socketPath(), [back](const Object& request) {
        *back = Connection::toEndpoint(request.get("endpoint"));
        (*back)->activate();
        Object note = Object::dictionary();
        note.set("step", Object::int64(1));
        (*back)->send(note);
        Object reply = Object::dictionary();
        reply.setReplyTarget(request.receivedContext());
        return reply;
    });
    Object request = Object::dictionary();
    request.set("endpoint", anonymous->endpoint());
    ASSERT_EQ(anonymous->endpoint().endpointName().size(), 32u);
    auto connection = client();
    roundTrip(*connection, request);
    // The round trip shows only that the server has sent its note. That note travels on another
    // connection and may arrive after the reply, so it is waited for separately.
    Object note = progress.next();
    EXPECT_EQ(note.get("step").int64Value(), 1);
}

// In a child process that has become another user: connects to the endpoint and exits 0 when the listener
// closes the connection (EOF) without a byte.
int connectAsNobody(const sockaddr_un& address) {
    // The group goes first, because a process that has given up root may no longer change it.
    // Real, effective and saved ids are all set, so that nothing of root is left. The results 10,
    // 11 and 12 tell the parent which step failed.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
        return 10;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), addressLength(address)) != 0) {
        return 11;
    }
    const timeval patience{.tv_sec = 30, .tv_usec = 0}; // a peer handed out would wait for ever
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char byte = 0;
    const ssize_t count = ::read(fd, &byte, 1);
    // A timeout gives -1 and a byte from the listener gives 1; both end as 12, so only a real
    // close counts as success.
    return count == 0 ? 0 : 12;
}

TEST(AnonymousEndpointUidTest, PeerOfAnotherUserIsDroppedAndAPeerOfOursIsNot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer as another user";
    }
    Inbox peers;
    auto listener = Listener::anonymous();
    listener->setEventHandler(peers.handler());
    listener->activate();
    const auto address = endpointAddress(listener->endpoint().endpointName());
    ASSERT_TRUE(address);
    // Only the forking thread goes on in the child. It leaves through _exit, so the parent's exit
    // handlers and the rest of the test do not run a second time.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(connectAsNobody(*address));
    }
    int status = 0;
    // Our own peer connects only after the child has finished. A peer wrongly handed out for the
    // child would therefore come first and raise the count to two.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // Our own peer, connected after it, is the first and only one handed out.
    auto own = Connection::toEndpoint(listener->endpoint());
    own->setEventHandler([](const Object&) {});
    own->activate();
    own->send(Object::dictionary());
    EXPECT_EQ(peers.next().type(), ObjectType::connection);
    EXPECT_EQ(peers.count(), 1u);
    listener->cancel();
}

// A server that answers nothing: each dictionary it receives goes to `seen`.
std::unique_ptr<Listener> silentServer(const fs::path& path, const KeptPeers& peers, const Inbox& seen) {
    // The handlers share state with the caller's `peers` and `seen`, since copies of these point
    // to the same contents. Errors are left out, so an object in `seen` always means that a
    // request arrived. To drop the clients, cancel the listener and clear `peers`.
    auto listener = Listener::atSocketPath(path);
    listener->setEventHandler(peers.accepting([seen](auto&&) {
        return [seen](const Object& message) {
            if (message.type() == ObjectType::dictionary) {
                seen.put(message);
            }
        };
    }));
    listener->activate();
    return listener;
}

TEST_F(TransportTest, ConnectionErrorRules) {
    // A service that is not there: interrupted, to the request and to the event handler, but not for good: once
    // it listens, the next send reaches it.
    {
        auto missing = Connection::toSocketPath(tempPath() / "late");
        Inbox missingEvents;
        missing->setEventHandler(missingEvents.handler());
        missing->activate();
        Inbox reply;
        // The 20 ms also limit how long the send keeps trying to reach the service, so the failure
        // comes quickly.
        missing->sendWithReply(Object::dictionary(), reply.handler(), 20ms);
        EXPECT_TRUE(reply.next() == Object::connectionInterrupted());
        EXPECT_TRUE(missingEvents.next() == Object::connectionInterrupted());
        EchoServer late(tempPath() / "late");
        EXPECT_EQ(roundTrip(*missing, Object::dictionary()).type(), ObjectType::dictionary);
    }

    // The server drops the connection with a request pending: interrupted, and the next send connects again.
    {
        Inbox seen;
        KeptPeers peers;
        auto silent = silentServer(socketPath(), peers, seen);
        auto connection = client();
        Inbox reply;
        connection->sendWithReply(Object::dictionary(), reply.handler());
        // The request must have reached the server before the drop, or this would test a failed
        // send and not a pending reply.
        ASSERT_TRUE(seen.next());
        // The listener goes before its peers, so that a client connecting again cannot land on the
        // old server.
        silent->cancel();
        peers.clear(); // the peer is cancelled: its socket closes
        EXPECT_TRUE(reply.next() == Object::connectionInterrupted());
        EXPECT_TRUE(events.next() == Object::connectionInterrupted());
        EchoServer server(socketPath());
        EXPECT_EQ(roundTrip(*connection, Object::dictionary()).type(), ObjectType::dictionary);

        // cancel(): invalid to the pending handler, to the event handler once and to later sends.
        connection->cancel();
        EXPECT_TRUE(events.next() == Object::connectionInvalid());
        EXPECT_TRUE(roundTrip(*connection, Object::dictionary()) == Object::connectionInvalid());
        // A second cancel() must add no event; the count below would show it.
        connection->cancel();
    }
    std::this_thread::sleep_for(50ms); // nothing more may arrive; a wait for absence has no event to wait on
    // The two are the interruption and the one invalid. The late service's connection has an inbox
    // of its own and is not counted.
    EXPECT_EQ(events.count(), 2u);

    // A bad service name is invalid at once.
    auto badName = Connection::toService("../escape");
    Inbox badEvents;
    badName->setEventHandler(badEvents.handler());
    badName->activate();
    EXPECT_TRUE(badEvents.next() == Object::connectionInvalid());
}

TEST_F(TransportTest, MessageSentJustBeforeTheEndStillArrives) {
    Inbox received;
    KeptPeers peers;
    auto listener = Listener::atSocketPath(socketPath());
    listener->setEventHandler(peers.accepting([received](auto&&) { return received.handler(); }));
    listener->activate();
    Object note = Object::dictionary();
    note.set("last", Object::data(Object::Bytes(1 << 20, 1))); // more than one write
    auto connection = client();
    connection->send(note);
    // Drops the test's only handle while part of the message may still be unsent. What was
    // accepted for sending must go out before the socket closes.
    connection.reset();
    const Object arrived = received.next();
    ASSERT_TRUE(arrived.get("last").dataValue());
    EXPECT_EQ(arrived.get("last").dataValue()->size(), std::size_t{1} << 20);
    // The peer gets the whole message first and the end as a separate event after it.
    EXPECT_TRUE(received.next() == Object::connectionInvalid()) << "then the socket closes";
}

// Small sends are written on the caller's thread and large ones block the socket and wait for the reactor: the
// order of the sends must hold across both.
// A read of the stream stops after bytes that carried descriptors, with more perhaps waiting and no new edge to
// tell of them: every other message carries one.
TEST_F(TransportTest, OneWayMessagesArriveInTheOrderSentWhateverTheirSizesAndDescriptors) {
    Inbox received;
    KeptPeers peers;
    auto listener = Listener::atSocketPath(socketPath());
    listener->setEventHandler(peers.accepting([received](auto&&) { return received.handler(); }));
    listener->activate();
    auto connection = client();
    constexpr std::int64_t count = 60;
    for (std::int64_t i = 0; i < count; ++i) {
        Object message = Object::dictionary();
        message.set("n", Object::int64(i));
        // Takes 3, 13, 23 and so on up to 53: six messages of 3 MiB. Their numbers are all odd, so
        // each large one carries a descriptor too.
        if (i % 10 == 3) {
            message.set("large", Object::data(Object::Bytes(3 << 20, 5)));
        }
        if (i % 2 == 1) {
            message.set("fd", Object::fileDescriptor(0));
        }
        connection->send(message);
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const Object message = received.next();
        ASSERT_EQ(message.type(), ObjectType::dictionary);
        EXPECT_EQ(message.get("n").int64Value(), i);
    }
}

// Blocking callers read the socket themselves while no reactor thread does: with handler callers beside them the
// reading passes between callers and the reactor all the time.
TEST_F(TransportTest, RoundTripsFromManyThreadsOnOneConnectionEachGetTheirOwnReply) {
    EchoServer server(socketPath());
    auto connection = client();
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    for (int thread = 0; thread < 6; ++thread) {
        // `thread` is captured by value because the loop changes it while the threads already run.
        threads.emplace_back([&, thread] {
            for (int i = 0; i < 200; ++i) {
                Object request = Object::dictionary();
                // Every request has its own number, since i stays below 1000: thread 5 sends 5000
                // to 5199. A reply given to the wrong caller therefore shows as a mismatch.
                request.set("n", Object::int64(thread * 1000 + i));
                const Object reply =
                    thread % 2 == 0 ? connection->sendWithReplySync(request) : roundTrip(*connection, request);
                if (reply.get("n").int64Value() != thread * 1000 + i) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

// A server that answers each request with three notes, the reply, then one note more.
std::unique_ptr<Listener> notingServer(const fs::path& path, const KeptPeers& peers) {
    auto listener = Listener::atSocketPath(path);
    listener->setEventHandler(peers.accepting([](const std::weak_ptr<Connection>& weakPeer) {
        // The handler belongs to the peer, so it holds the peer weakly; a strong pointer would
        // make the peer keep itself alive.
        return [weakPeer](const Object& request) {
            auto peer = weakPeer.lock();
            if (!peer || request.type() != ObjectType::dictionary) {
                return;
            }
            for (std::int64_t i = 0; i < 4; ++i) {
                if (i == 3) {
                    peer->send(test::echo(request));
                }
                Object note = Object::dictionary();
                // Numbers the notes without gaps across requests. For n = 2 the peer sends 8, 9
                // and 10, then the reply, then 11.
                note.set("note", Object::int64(request.get("n").int64Value() * 4 + i));
                peer->send(note);
            }
        };
    }));
    listener->activate();
    return listener;
}

TEST_F(TransportTest, BlockingCallerHandsWhatElseItReadsToTheEventHandlerInOrder) {
    KeptPeers peers;
    auto listener = notingServer(socketPath(), peers);
    auto connection = client();
    constexpr std::int64_t rounds = 100;
    for (std::int64_t n = 0; n < rounds; ++n) {
        Object request = Object::dictionary();
        request.set("n", Object::int64(n));
        // The fourth note follows the reply, so it may be read by the next blocking call or by the
        // reactor. The order must hold whichever thread reads it.
        ASSERT_EQ(connection->sendWithReplySync(request).get("n").int64Value(), n);
    }
    for (std::int64_t i = 0; i < rounds * 4; ++i) {
        ASSERT_EQ(events.next().get("note").int64Value(), i);
    }
}

// The server answers only once the client's event handler has seen a note it sent first: a blocking caller that
// kept what it read until its reply came would wait for ever.
TEST_F(TransportTest, BlockingCallerPassesOnWhatItReadsBeforeItsReplyComes) {
    KeptPeers peers;
    auto listener = Listener::atSocketPath(socketPath());
    listener->setEventHandler(peers.accepting([](const std::weak_ptr<Connection>& weakPeer) {
        // Keeps the request between two messages. A message with a request id is stored and
        // answered with an empty note; the client's one-way message then releases the reply, which
        // needs the stored request's context to find its caller.
        return [weakPeer, asked = std::make_shared<Object>()](const Object& message) {
            auto peer = weakPeer.lock();
            if (!peer || message.type() != ObjectType::dictionary) {
                return;
            }
            if (message.receivedContext()->requestId) {
                *asked = message;
                peer->send(Object::dictionary());
            } else {
                peer->send(test::echo(*asked));
            }
        };
    }));
    listener->activate();
    auto connection = Connection::toSocketPath(socketPath());
    // Set on the connection itself, so it holds it weakly. It must run while the main thread is
    // still blocked in sendWithReplySync, because the reply depends on what it sends.
    connection->setEventHandler([weak = std::weak_ptr<Connection>(connection)](const Object& event) {
        if (auto live = weak.lock(); live && event.type() == ObjectType::dictionary) {
            live->send(Object::dictionary()); // seen: go on
        }
    });
    connection->activate();
    Object request = Object::dictionary();
    request.set("n", Object::int64(7));
    EXPECT_EQ(connection->sendWithReplySync(request).get("n").int64Value(), 7);
}

TEST_F(TransportTest, BlockingCallerIsAnsweredByEveryEndOfItsRequest) {
    auto missing = Connection::toSocketPath(tempPath() / "missing");
    missing->setEventHandler([](const Object&) {});
    missing->activate();
    EXPECT_TRUE(missing->sendWithReplySync(Object::dictionary(), 20ms) == Object::connectionInterrupted());

    struct End {
        std::string name;
        // Ends the request in one of two ways: by cancelling the client's connection, or through
        // `closePeers`, which cancels the listener and closes the server's side.
        std::function<void(Connection&, const std::function<void()>& closePeers)> end;
        Object answer;
    };
    const std::vector<End> ends = {
        {"cancel", [](Connection& connection, auto&&) { connection.cancel(); }, Object::connectionInvalid()},
        {"peer_closes", [](Connection&, const auto& closePeers) { closePeers(); }, Object::connectionInterrupted()},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        Inbox seen;
        KeptPeers peers;
        auto silent = silentServer(socketPath(), peers, seen);
        auto connection = client();
        Object answer;
        std::thread caller([&] { answer = connection->sendWithReplySync(Object::dictionary()); });
        ASSERT_TRUE(seen.next());
        std::this_thread::sleep_for(20ms); // the caller is blocked reading the socket by now
        end.end(*connection, [&] {
            silent->cancel();
            peers.clear();
        });
        // `answer` is written by the other thread and may be read only after the join.
        caller.join();
        EXPECT_TRUE(answer == end.answer);
    }
}

TEST_F(TransportTest, ListenerReplacesAStaleSocketAndRefusesALiveOne) {
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath().c_str());
        // Binding creates the file and closing the socket does not remove it, which leaves the
        // path as a server that died would.
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale); // the file stays, nobody listens
    }
    EchoServer server(socketPath());
    auto connection = client();
    EXPECT_EQ(roundTrip(*connection, Object::dictionary()).type(), ObjectType::dictionary);

    auto second = Listener::atSocketPath(socketPath());
    Inbox secondEvents;
    second->setEventHandler(secondEvents.handler());
    second->activate();
    // The refusal comes as an event after activate(), and neither making nor activating the
    // listener throws.
    EXPECT_TRUE(secondEvents.next() == Object::connectionInvalid());
    EXPECT_TRUE(fs::exists(socketPath())) << "the live server's socket stays";
}

TEST_F(TransportTest, EachReplyHandlerRunsOnceUnderRacingCancels) {
    EchoServer server(socketPath());
    for (int round = 0; round < 50; ++round) {
        auto connection = client();
        auto calls = std::make_shared<std::atomic<int>>(0);
        constexpr int requests = 20;
        for (int i = 0; i < requests; ++i) {
            // The counter is shared with the handlers, so a handler that runs late does not touch
            // a local of a finished round.
            connection->sendWithReply(Object::dictionary(), [calls](const Object&) { ++*calls; });
        }
        // Two cancels run at once while replies may be arriving. For each request, the reply and
        // both cancels compete to call the handler, and exactly one may win.
        std::thread racer([&] { connection->cancel(); });
        connection->cancel();
        racer.join();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (*calls < requests && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // The loop above stops at 20 calls. This pause gives a second call of some handler time to
        // push the count past that.
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(calls->load(), requests);
    }
}

TEST_F(TransportTest, DescriptorsDoNotLeakOverAThousandRequests) {
    EchoServer server(socketPath());
    auto connection = client();
    roundTrip(*connection, Object::dictionary()); // connected, reactor and pool started
    const std::size_t before = openDescriptorCount();
    for (int i = 0; i < 1000; ++i) {
        Object request = Object::dictionary();
        // Each round makes copies of the descriptor for the request, for the server's side and for
        // the echoed reply. Losing just one of them per round would leave about a thousand open.
        request.set("fd", Object::fileDescriptor(0));
        roundTrip(*connection, request);
    }
    // The server's handler may still hold the last request a moment after its reply left.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (openDescriptorCount() != before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

} // namespace
} // namespace ContainerXPC::Transport
