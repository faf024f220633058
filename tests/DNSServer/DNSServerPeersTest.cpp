/*
 * Runs the server over real sockets and judges it by what clients receive. One fixture starts the
 * serving executable on a UDP port and questions it with dig, drill, host and dnsmasq; the other
 * tests call DNSServer::run in threads, on Unix socket paths or loopback ports, and end it through
 * a stop token. Ports come from a probe that binds and releases them, and the tests wait for a
 * server to answer, or for its socket file to appear, before they rely on it. The command-line
 * clients and python3 have to be installed.
 */
#include "DNSServer/DNSServer.h"
#include "DNSServer/Handlers/CompositeResolver.h"
#include "DNSServer/Handlers/HostTableResolver.h"
#include "DNSServer/Handlers/NxDomainResolver.h"
#include "DNSServer/Handlers/StandardQueryValidator.h"

#include "DNSServer/ServedPeer.h"
#include "DNSServer/WireFixtures.h"
#include "support/CapturedContainerLog.h"
#include "support/ShellOutput.h"
#include "support/TemporaryDirectory.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace DNSServer {
namespace {

using namespace ::DNSServer::test;
using pallinor::test::shellOutput;

// Whether a socket of `type` can bind 127.0.0.1:port (0: any port); the port it bound.
std::optional<std::uint16_t> bindsLoopback(int type, std::uint16_t port) {
    const int probe = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::optional<std::uint16_t> bound;
    // A port already in use makes bind fail, and the result stays empty.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // With port 0 the kernel picks the number, so it has to be read back from the socket; the
        // address passed in still says 0.
        socklen_t length = sizeof address;
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        bound = ntohs(address.sin_port);
    }
    // Closing releases the port for the caller, but also for any other process, so the number
    // should be used soon.
    close(probe);
    return bound;
}

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort() {
    // Zero stands for a probe that could not bind at all.
    return bindsLoopback(SOCK_DGRAM, 0).value_or(0);
}

// A port on 127.0.0.1 that was free a moment ago for UDP and for TCP, as dnsmasq listens on both: the kernel hands
// out the same numbers to the TCP connections of the cases beside this one.
std::uint16_t freePortForUDPAndTCP() {
    // The UDP probe proposes a number and the TCP probe confirms it. If TCP refuses, a new number
    // is drawn, with no limit on the attempts.
    for (;;) {
        const std::uint16_t port = freePort();
        if (bindsLoopback(SOCK_STREAM, port)) {
            return port;
        }
    }
}

// Sends one datagram to 127.0.0.1:port and waits up to `wait` for the reply.
std::optional<Bytes> roundTrip(std::uint16_t port, const Bytes& datagram,
                               std::chrono::milliseconds wait = std::chrono::milliseconds(500)) {
    // Each call uses a new socket, whose port the kernel assigns on sending. A late reply to an
    // earlier call goes to that call's closed socket and is not mistaken for this one's.
    const int client = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(client, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
    pollfd ready{client, POLLIN, 0};
    std::optional<Bytes> reply;
    // poll returns 0 when the time runs out, which leaves the reply empty. A send that failed
    // looks the same to the caller.
    if (poll(&ready, 1, static_cast<int>(wait.count())) > 0) {
        // Larger than any UDP payload, so recv cannot cut a reply short and hide its true size.
        Bytes buffer(65536);
        const ssize_t count = recv(client, buffer.data(), buffer.size(), 0);
        // A count of 0 is a reply too, an empty datagram, and is returned as empty bytes rather
        // than as nothing.
        if (count >= 0) {
            buffer.resize(static_cast<std::size_t>(count));
            reply = std::move(buffer);
        }
    }
    close(client);
    return reply;
}

// A datagram socket of the test's own, closed when it goes.
struct TestSocket {
    explicit TestSocket(int domain)
        : descriptor(socket(domain, SOCK_DGRAM, 0)) {}
    ~TestSocket() { close(descriptor); }
    // A copy would close the same descriptor a second time, possibly after the number had been
    // given to another socket.
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;
    const int descriptor;
};

sockaddr_in loopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// True once the server on `port` answers, within five seconds of starting.
bool answers(std::uint16_t port) {
    // Each failed attempt waits its full 100 ms, so 50 of them make the five seconds without a
    // separate sleep. Any reply counts, whatever its return code.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (roundTrip(port, query(1, {"web", "test"}, 1), std::chrono::milliseconds(100))) {
            return true;
        }
    }
    return false;
}

// Our serving executable on a UDP port, with web.test at 10.0.0.2.
class DNSServerPeersTest : public ::testing::Test {
protected:
    // The executable is started by the member initializers, before SetUp runs. A fatal failure
    // here keeps the test body from running against a server that is not up.
    void SetUp() override { ASSERT_TRUE(answers(port_)) << "the server does not answer on port " << port_; }

    // The error output is merged in, so a missing tool or a refused query shows in the text of the
    // failed check.
    std::string ask(const std::string& command) const { return shellOutput(command + " 2>&1"); }
    std::string dig(const std::string& arguments) const {
        // One try of two seconds keeps a missing reply from stalling the test through dig's own
        // retries.
        return ask("dig @127.0.0.1 -p " + std::to_string(port_) + " +tries=1 +time=2 " + arguments);
    }

    // Must stay declared before server_, whose initializer puts this number on the command line.
    // Each test has its own fixture object, and so its own port and process.
    const std::uint16_t port_ = freePort();
    const ServedPeer server_{{PALLINOR_DNS_SERVE, "udp", "127.0.0.1", std::to_string(port_), "web.test=10.0.0.2"}};
};

TEST_F(DNSServerPeersTest, DigSeesTheTableTheNxDomainRuleAndNoDataForAAAA) {
    EXPECT_EQ(dig("web.test A +short"), "10.0.0.2\n");
    // The query is in capitals and the answer comes back in lower case, so names match regardless
    // of case. The 300 is the TTL that the serving executable gives its host table.
    EXPECT_EQ(dig("WEB.TEST A +noall +answer"), "web.test.\t\t300\tIN\tA\t10.0.0.2\n");
    EXPECT_NE(dig("nope.test A").find("status: NXDOMAIN"), std::string::npos);
    // NOERROR with no answers says that the name exists but has no AAAA record. NXDOMAIN here
    // would tell a client that the name does not exist at all, and it might then give up on the A
    // record as well.
    const std::string aaaa = dig("web.test AAAA");
    EXPECT_NE(aaaa.find("status: NOERROR"), std::string::npos) << aaaa;
    EXPECT_NE(aaaa.find("ANSWER: 0,"), std::string::npos) << aaaa;
    // A listed name's MX query: NOTIMP without answers goes out as NXDOMAIN.
    EXPECT_NE(dig("web.test MX").find("status: NXDOMAIN"), std::string::npos);
    // The table is of class IN: the same name in Chaos or Hesiod does not exist.
    for (const char* recordClass : {"CH", "HS"}) {
        const std::string other = dig(std::string("-t A -c ") + recordClass + " web.test");
        EXPECT_NE(other.find("status: NXDOMAIN"), std::string::npos) << other;
        EXPECT_NE(other.find("ANSWER: 0,"), std::string::npos) << other;
    }
}

// Two more clients with output formats of their own. The -W 2 option limits how long host waits
// for a reply.
TEST_F(DNSServerPeersTest, DrillAndHostAgree) {
    const std::string drill = ask("drill -p " + std::to_string(port_) + " web.test @127.0.0.1 A");
    EXPECT_NE(drill.find("web.test.\t300\tIN\tA\t10.0.0.2"), std::string::npos) << drill;
    EXPECT_NE(drill.find("rcode: NOERROR"), std::string::npos) << drill;
    const std::string host = ask("host -W 2 -t A -p " + std::to_string(port_) + " web.test 127.0.0.1");
    EXPECT_NE(host.find("web.test has address 10.0.0.2"), std::string::npos) << host;
    EXPECT_NE(ask("host -W 2 -t A -p " + std::to_string(port_) + " nope.test 127.0.0.1").find("NXDOMAIN"),
              std::string::npos);
}

TEST_F(DNSServerPeersTest, DnsmasqForwardsTheDomainToUs) {
    const std::uint16_t dnsmasqPort = freePortForUDPAndTCP();
    // The empty configuration, --no-resolv and --no-hosts keep the machine's own DNS settings out
    // of the result. With the cache at 0, each web.test query has to be forwarded to our port,
    // which the last option names for the test domain.
    const ServedPeer dnsmasq({"/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
                              "--no-hosts", "--user=root", "--pid-file=", "--bind-interfaces",
                              "--listen-address=127.0.0.1", "--port=" + std::to_string(dnsmasqPort), "--cache-size=0",
                              "--server=/test/127.0.0.1#" + std::to_string(port_)});
    // dnsmasq needs time to bind its port, so the test polls it as it does our own server.
    ASSERT_TRUE(answers(dnsmasqPort));
    EXPECT_EQ(ask("dig @127.0.0.1 -p " + std::to_string(dnsmasqPort) + " +tries=1 +time=2 web.test A +short"),
              "10.0.0.2\n");
}

TEST_F(DNSServerPeersTest, ADatagramOver512BytesGetsNoReply) {
    Bytes oversized = query(3, {"web", "test"}, 1);
    oversized.resize(513, 0);
    EXPECT_EQ(roundTrip(port_, oversized), std::nullopt);
    // One byte less and the same query is answered. This shows that the limit includes 512, and
    // that the silence above was a drop and not a dead server.
    oversized.resize(512);
    EXPECT_NE(roundTrip(port_, oversized), std::nullopt);
}

// The same chain that the serving executable builds, with web.test as its single host. The table
// stands before the NXDOMAIN resolver so that a listed name is looked up before the catch-all can
// deny it.
std::shared_ptr<const DNSHandler> webTestChain() {
    return std::make_shared<StandardQueryValidator>(
        std::make_shared<CompositeResolver>(std::vector<std::shared_ptr<const DNSHandler>>{
            std::make_shared<HostTableResolver>(
                std::map<std::string, Cofferly::IPv4Addr>{{"web.test", Cofferly::IPv4Addr(0x0A000002)}}, 300),
            std::make_shared<NxDomainResolver>(300)}));
}

class DNSServerUnixTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // Runs the server on `path` in a thread that the test's end stops and joins.
    void serve(const std::filesystem::path& path) {
        // The thread gets its own copy of the server, because this local one is gone when serve
        // returns.
        const DNSServer server{webTestChain(), log_.logger()};
        thread_ = std::jthread([server, path](std::stop_token stop) { server.run(path.string(), stop); });
        // A new socket file is the sign that the server has bound its path. The wait is at most
        // 100 times 20 ms, two seconds, and ends without an error of its own; a server that failed
        // to start shows up in the test's later checks.
        for (int attempt = 0; attempt < 100 && !std::filesystem::exists(path); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // A python client bound to a path of its own: sends `size` bytes (a web.test query, padded) and prints the
    // reply in hex, or "none".
    std::string pythonClient(const std::filesystem::path& server, std::size_t size) const {
        // The client binds a path because a Unix datagram server can reply only to a sender that
        // has an address. The query in hex is 26 bytes, 12 of header and 14 of question, so a size
        // of 26 adds no padding and a larger one appends zero bytes.
        const std::string script = "import socket, sys\n"
                                   "s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)\n"
                                   "s.bind(sys.argv[2])\n"
                                   "s.settimeout(0.5)\n"
                                   "q = bytes.fromhex('123401000001000000000000037765620474657374000001' + '0001')\n"
                                   "s.sendto(q.ljust(int(sys.argv[3]), b'\\0'), sys.argv[1])\n"
                                   "try:\n"
                                   "    print(s.recv(4096).hex())\n"
                                   "except socket.timeout:\n"
                                   "    print('none')\n";
        pallinor::test::writeFile(tempPath() / "client.py", script);
        // A socket file outlives the process that bound it, and bind fails on an existing path, so
        // a second call in the same test needs the old one removed.
        std::filesystem::remove(tempPath() / "client.sock");
        return shellOutput("python3 " + (tempPath() / "client.py").string() + " " + server.string() + " " +
                           (tempPath() / "client.sock").string() + " " + std::to_string(size));
    }

    // Keeps the entries written around each datagram and the drops, and leaves out the steps
    // logged while a query is processed.
    std::vector<std::string> debugAndErrorMessages() const {
        std::vector<std::string> texts;
        for (const ContainerLog::LogEntry& entry : log_.entries()) {
            if (entry.message.starts_with("received") || entry.message.starts_with("sent") ||
                entry.message.starts_with("dropping")) {
                texts.push_back(entry.message);
            }
        }
        return texts;
    }

    // Must stay declared before thread_. Members are destroyed in reverse order, so the thread is
    // stopped and joined while the log it writes to still exists.
    const pallinor::test::CapturedContainerLog log_;
    std::jthread thread_;
};

// In the expected hex, 8000 is the flags: the query's 0100 asks for recursion, and the reply does
// not repeat that bit. Near the end, 0000012c is the TTL of 300, 0004 the length of the address
// and 0a000002 the address itself.
TEST_F(DNSServerUnixTest, AnswersAPythonClientAndLogsAroundEveryDatagram) {
    const std::filesystem::path path = tempPath() / "dns.sock";
    serve(path);
    // The reply: the query's id, QR, one question and one answer of 10.0.0.2.
    EXPECT_EQ(pythonClient(path, 26), "123480000001000100000000037765620474657374000001000103776562047465737400000100"
                                      "010000012c00040a000002\n");
    EXPECT_EQ(pythonClient(path, 600), "none\n");
    const std::string client = (tempPath() / "client.sock").string();
    // The "sent packet" entry closes the handling of every datagram in this list, even the dropped
    // one, so it is no proof that a reply went out.
    EXPECT_EQ(
        debugAndErrorMessages(),
        (std::vector<std::string>{"received packet from " + client, "sent packet", "received packet from " + client,
                                  "dropping oversized DNS packet: 600 bytes", "sent packet"}));
}

TEST_F(DNSServerUnixTest, APeerThatNeverReadsLosesItsRepliesAndOthersAreServed) {
    const std::filesystem::path path = tempPath() / "dns.sock";
    serve(path);
    const auto bound = [&](const TestSocket& client, const std::string& name) {
        sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (tempPath() / name).c_str());
        // Two seconds on both directions, so that a server stuck on the peer that does not read
        // fails the test instead of hanging it.
        const timeval timeout{2, 0};
        setsockopt(client.descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        setsockopt(client.descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return bind(client.descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    sockaddr_un server{.sun_family = AF_UNIX, .sun_path = {}};
    std::snprintf(server.sun_path, sizeof server.sun_path, "%s", path.c_str());
    // True when the whole datagram was accepted. The call may block while the server's receive
    // queue is full, up to the send timeout set above.
    const auto send = [&](const TestSocket& client, const Bytes& datagram) {
        return sendto(client.descriptor, datagram.data(), datagram.size(), 0,
                      reinterpret_cast<const sockaddr*>(&server),
                      sizeof server) == static_cast<ssize_t>(datagram.size());
    };
    // Far more queries than the hog's receive queue holds replies (ten datagrams by default).
    const TestSocket hog(AF_UNIX);
    ASSERT_TRUE(bound(hog, "hog.sock"));
    for (int sent = 0; sent < 100; ++sent) {
        ASSERT_TRUE(send(hog, query(static_cast<std::uint16_t>(sent), {"web", "test"}, 1))) << "query " << sent;
    }
    const TestSocket reader(AF_UNIX);
    ASSERT_TRUE(bound(reader, "reader.sock"));
    // This query is sent after the hog's hundred, so a reply to it means that the server got past
    // replies it could not deliver.
    ASSERT_TRUE(send(reader, query(0x5151, {"web", "test"}, 1)));
    Bytes reply(512);
    // More than two bytes must arrive before the id is read from the first two.
    ASSERT_GT(recv(reader.descriptor, reply.data(), reply.size(), 0), 2);
    EXPECT_EQ(reply[0] << 8 | reply[1], 0x5151);
    // The lost replies must leave a trace in the log. One such entry is enough, as the number lost
    // depends on the queue size and on timing.
    bool lossLogged = false;
    for (const ContainerLog::LogEntry& entry : log_.entries()) {
        lossLogged = lossLogged || entry.message.starts_with("failed to send DNS response: ");
    }
    EXPECT_TRUE(lossLogged);
}

TEST_F(DNSServerUnixTest, ReplacesAStaleSocketButNeverAnotherFile) {
    const std::filesystem::path file = tempPath() / "not-a-socket";
    pallinor::test::writeFile(file, "keep");
    const DNSServer server{webTestChain()};
    // A default stop token can never ask for a stop, so the run has to end by throwing. The file's
    // text is then compared, since a server that removed the file before binding would destroy it.
    EXPECT_THROW(server.run(file.string(), std::stop_token()), std::system_error);
    EXPECT_EQ(pallinor::test::readFile(file), "keep");

    const std::filesystem::path stale = tempPath() / "stale.sock";
    {
        // Leaving this block stops and joins the first server through the jthread's destructor.
        const DNSServer first{webTestChain()};
        std::jthread once([first, stale](std::stop_token stop) { first.run(stale.string(), stop); });
        for (int attempt = 0; attempt < 100 && !std::filesystem::exists(stale); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The rest of the test needs a socket file that outlived its server; without one, serve would
    // merely bind a new path.
    ASSERT_TRUE(std::filesystem::is_socket(stale));
    serve(stale);
    EXPECT_NE(pythonClient(stale, 26), "none\n");
}

// The web.test chain behind a count of the queries that reached it.
class CountingHandler final : public DNSHandler {
public:
    std::optional<Message> answer(const Message& query) const override {
        // Counted before the chain runs, so a query counts whatever the chain makes of it.
        ++count;
        return chain_->answer(query);
    }
    // Mutable because answer is const, and atomic because the server's thread increments it while
    // the test reads it.
    mutable std::atomic<int> count = 0;

private:
    std::shared_ptr<const DNSHandler> chain_ = webTestChain();
};

// A server run on 127.0.0.1:port in a thread of its own; what the run threw is kept for the test.
class ServerOnPort {
public:
    explicit ServerOnPort(std::uint16_t port)
        : port_(port)
        , thread_([server = DNSServer{handler}, port, this](std::stop_token stop) {
            // An exception that left the thread's function would end the whole test program
            // through std::terminate, so its text is kept for stop to return.
            try {
                server.run("127.0.0.1", port, stop);
            } catch (const std::exception& error) {
                failure_ = error.what();
            }
        }) {}
    bool isAnswering() const { return answers(port_); }
    // Stops the run and waits for it; the text of what it threw, or nothing when it ended normally.
    std::string stop() {
        // The join comes before failure_ is read, so the string needs no lock. Call this once:
        // joining a thread that has already been joined throws.
        thread_.request_stop();
        thread_.join();
        return failure_;
    }

    // Shared with the server so that the test can read the count during the run. It is declared
    // first because the thread's initializer builds the server from it.
    const std::shared_ptr<CountingHandler> handler = std::make_shared<CountingHandler>();

private:
    std::uint16_t port_;
    std::string failure_;
    // Must stay the last member: the thread starts as soon as it is constructed and may write
    // failure_, and on destruction it has to be joined before the others go.
    std::jthread thread_;
};

TEST(DNSServerLoopTest, AQueryForgedFromOneServerToAnotherStartsNoLoop) {
    // The forger holds server A's port first; A binds it after (SO_REUSEADDR), so A is the one that receives
    // what is sent to that port, and the forger's query to B carries A's address as its sender.
    const std::uint16_t portA = freePort();
    const TestSocket forger(AF_INET);
    const int reuse = 1;
    // Has to be set before bind, or the port could not be shared with server A.
    setsockopt(forger.descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const sockaddr_in addressA = loopbackAddress(portA);
    ASSERT_EQ(bind(forger.descriptor, reinterpret_cast<const sockaddr*>(&addressA), sizeof addressA), 0);
    ServerOnPort serverA(portA);
    const std::uint16_t portB = freePort();
    ServerOnPort serverB(portB);
    ASSERT_TRUE(serverA.isAnswering());
    ASSERT_TRUE(serverB.isAnswering());
    // Taken after isAnswering, whose own probes reach the handlers too. The checks below count
    // from here.
    const int askedA = serverA.handler->count;
    const int askedB = serverB.handler->count;

    const Bytes forged = query(0x4242, {"nope", "test"}, 1);
    const sockaddr_in addressB = loopbackAddress(portB);
    ASSERT_EQ(sendto(forger.descriptor, forged.data(), forged.size(), 0, reinterpret_cast<const sockaddr*>(&addressB),
                     sizeof addressB),
              static_cast<ssize_t>(forged.size()));
    // B's reply reaches A; A must not answer it. Rounds of real queries to both give a loop time to show.
    constexpr int rounds = 10;
    // Each round adds one query to each server, so ten rounds should add 10 at A and 11 at B, the
    // extra one being the forged query. If A handled B's reply as a query, its count would pass
    // 10, and replies going back and forth would raise both.
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(roundTrip(portA, query(1, {"web", "test"}, 1)));
        ASSERT_TRUE(roundTrip(portB, query(1, {"web", "test"}, 1)));
    }
    EXPECT_EQ(serverA.handler->count, askedA + rounds);
    EXPECT_EQ(serverB.handler->count, askedB + rounds + 1);
    EXPECT_EQ(serverA.stop(), "");
    EXPECT_EQ(serverB.stop(), "");
}

TEST(DNSServerStopTest, AStopUnderAFloodEndsTheRunNormally) {
    const Bytes flood = query(7, {"web", "test"}, 1);
    // Repeated because the stop can meet the server at different points, such as waiting for a
    // datagram or in the middle of a query.
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::uint16_t port = freePort();
        ServerOnPort server(port);
        ASSERT_TRUE(server.isAnswering());
        std::atomic<bool> flooding = true;
        std::jthread flooder([&] {
            const TestSocket sender(AF_INET);
            const sockaddr_in address = loopbackAddress(port);
            // The loop ends by this flag and not by the jthread's stop token, which the lambda
            // does not take. The flag must therefore be cleared before flooder goes out of scope,
            // or its join would never return.
            while (flooding) {
                // MSG_DONTWAIT keeps a full send buffer from blocking the loop, so the flag is
                // looked at after each attempt.
                sendto(sender.descriptor, flood.data(), flood.size(), MSG_DONTWAIT,
                       reinterpret_cast<const sockaddr*>(&address), sizeof address);
            }
        });
        const int before = server.handler->count;
        // Waits for 200 more handled queries, so that the flood is known to reach the server
        // before the stop. The 5000 sleeps of 1 ms bound the wait at a little over five seconds.
        for (int wait = 0; wait < 5000 && server.handler->count < before + 200; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The flood is still running at this point; clearing the flag first would test a stop on a
        // quiet server. The check is not fatal, because an early return would skip clearing the
        // flag.
        EXPECT_EQ(server.stop(), "");
        flooding = false;
    }
}

// The address belongs to a block reserved for documentation, so no interface is expected to carry
// it and bind fails. The error must leave run as a std::system_error, since the default stop token
// could not end a run that had started.
TEST(DNSServerBindTest, AnAddressThatIsNotLocalFailsToBind) {
    const DNSServer server{webTestChain()};
    EXPECT_THROW(server.run("192.0.2.1", 2053, std::stop_token()), std::system_error);
}

} // namespace
} // namespace DNSServer
