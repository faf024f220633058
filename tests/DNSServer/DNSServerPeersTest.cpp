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

#include <chrono>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace DNSServer {
namespace {

using namespace ::DNSServer::test;
using pallinor::test::shellOutput;

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// Sends one datagram to 127.0.0.1:port and waits up to `wait` for the reply.
std::optional<Bytes> roundTrip(std::uint16_t port, const Bytes& datagram,
                               std::chrono::milliseconds wait = std::chrono::milliseconds(500)) {
    const int client = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(client, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
    pollfd ready{client, POLLIN, 0};
    std::optional<Bytes> reply;
    if (poll(&ready, 1, static_cast<int>(wait.count())) > 0) {
        Bytes buffer(65536);
        const ssize_t count = recv(client, buffer.data(), buffer.size(), 0);
        if (count >= 0) {
            buffer.resize(static_cast<std::size_t>(count));
            reply = std::move(buffer);
        }
    }
    close(client);
    return reply;
}

// True once the server on `port` answers, within five seconds of starting.
bool answers(std::uint16_t port) {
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
    void SetUp() override { ASSERT_TRUE(answers(port_)) << "the server does not answer on port " << port_; }

    std::string ask(const std::string& command) const { return shellOutput(command + " 2>&1"); }
    std::string dig(const std::string& arguments) const {
        return ask("dig @127.0.0.1 -p " + std::to_string(port_) + " +tries=1 +time=2 " + arguments);
    }

    const std::uint16_t port_ = freePort();
    const ServedPeer server_{{PALLINOR_DNS_SERVE, "udp", "127.0.0.1", std::to_string(port_), "web.test=10.0.0.2"}};
};

TEST_F(DNSServerPeersTest, DigSeesTheTableTheNxDomainRuleAndNoDataForAAAA) {
    EXPECT_EQ(dig("web.test A +short"), "10.0.0.2\n");
    EXPECT_EQ(dig("WEB.TEST A +noall +answer"), "web.test.\t\t300\tIN\tA\t10.0.0.2\n");
    EXPECT_NE(dig("nope.test A").find("status: NXDOMAIN"), std::string::npos);
    const std::string aaaa = dig("web.test AAAA");
    EXPECT_NE(aaaa.find("status: NOERROR"), std::string::npos) << aaaa;
    EXPECT_NE(aaaa.find("ANSWER: 0,"), std::string::npos) << aaaa;
    // A listed name's MX query: NOTIMP without answers goes out as NXDOMAIN.
    EXPECT_NE(dig("web.test MX").find("status: NXDOMAIN"), std::string::npos);
}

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
    const std::uint16_t dnsmasqPort = freePort();
    const ServedPeer dnsmasq({"/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
                              "--no-hosts", "--user=root", "--pid-file=", "--bind-interfaces",
                              "--listen-address=127.0.0.1", "--port=" + std::to_string(dnsmasqPort), "--cache-size=0",
                              "--server=/test/127.0.0.1#" + std::to_string(port_)});
    ASSERT_TRUE(answers(dnsmasqPort));
    EXPECT_EQ(ask("dig @127.0.0.1 -p " + std::to_string(dnsmasqPort) + " +tries=1 +time=2 web.test A +short"),
              "10.0.0.2\n");
}

TEST_F(DNSServerPeersTest, ADatagramOver512BytesGetsNoReply) {
    Bytes oversized = query(3, {"web", "test"}, 1);
    oversized.resize(513, 0);
    EXPECT_EQ(roundTrip(port_, oversized), std::nullopt);
    oversized.resize(512);
    EXPECT_NE(roundTrip(port_, oversized), std::nullopt);
}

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
        const DNSServer server{webTestChain(), log_.logger()};
        thread_ = std::jthread([server, path](std::stop_token stop) { server.run(path.string(), stop); });
        for (int attempt = 0; attempt < 100 && !std::filesystem::exists(path); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // A python client bound to a path of its own: sends `size` bytes (a web.test query, padded) and prints the
    // reply in hex, or "none".
    std::string pythonClient(const std::filesystem::path& server, std::size_t size) const {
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
        std::filesystem::remove(tempPath() / "client.sock");
        return shellOutput("python3 " + (tempPath() / "client.py").string() + " " + server.string() + " " +
                           (tempPath() / "client.sock").string() + " " + std::to_string(size));
    }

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

    const pallinor::test::CapturedContainerLog log_;
    std::jthread thread_;
};

TEST_F(DNSServerUnixTest, AnswersAPythonClientAndLogsAroundEveryDatagram) {
    const std::filesystem::path path = tempPath() / "dns.sock";
    serve(path);
    // The reply: the query's id, QR, one question and one answer of 10.0.0.2.
    EXPECT_EQ(pythonClient(path, 26), "123480000001000100000000037765620474657374000001000103776562047465737400000100"
                                      "010000012c00040a000002\n");
    EXPECT_EQ(pythonClient(path, 600), "none\n");
    const std::string client = (tempPath() / "client.sock").string();
    EXPECT_EQ(
        debugAndErrorMessages(),
        (std::vector<std::string>{"received packet from " + client, "sent packet", "received packet from " + client,
                                  "dropping oversized DNS packet: 600 bytes", "sent packet"}));
}

TEST_F(DNSServerUnixTest, ReplacesAStaleSocketButNeverAnotherFile) {
    const std::filesystem::path file = tempPath() / "not-a-socket";
    pallinor::test::writeFile(file, "keep");
    const DNSServer server{webTestChain()};
    EXPECT_THROW(server.run(file.string(), std::stop_token()), std::system_error);
    EXPECT_EQ(pallinor::test::readFile(file), "keep");

    const std::filesystem::path stale = tempPath() / "stale.sock";
    {
        const DNSServer first{webTestChain()};
        std::jthread once([first, stale](std::stop_token stop) { first.run(stale.string(), stop); });
        for (int attempt = 0; attempt < 100 && !std::filesystem::exists(stale); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(std::filesystem::is_socket(stale));
    serve(stale);
    EXPECT_NE(pythonClient(stale, 26), "none\n");
}

TEST(DNSServerBindTest, AnAddressThatIsNotLocalFailsToBind) {
    const DNSServer server{webTestChain()};
    EXPECT_THROW(server.run("192.0.2.1", 2053, std::stop_token()), std::system_error);
}

} // namespace
} // namespace DNSServer
