/*
 * Turns texts for published ports, published sockets, networks and domain names into values
 * through the parser and checks what comes back. The port and network tests run over tables, one
 * for texts that read and one for texts that are refused, and a refusal is compared as the whole
 * message that invalidArgumentMessage returns. The socket tests need real files, because the
 * parser looks at the host path and makes its folder, so they run on a fixture whose root folder
 * is also what relative host paths are resolved against.
 */
#include "Services/ContainerAPIService/Client/ParserNetwork.h"

#include "ParserTestSupport.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace ContainerAPIClient {
namespace {

using ContainerResource::PublishProtocol;
using test::FailureCase;
using test::invalidArgumentMessage;

// A text that must read, with the parts expected of it. hostPort and containerPort are the first
// ports of their ranges and count is the length both ranges share, so "8000-8009:9000-9009/tcp" is
// expected as 8000, 9000 and 10.
struct PortCase {
    std::string name;
    std::string text;
    std::string address;
    int hostPort;
    int containerPort;
    PublishProtocol proto;
    int count;
};

class PublishPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(PublishPortTest, ReadsThePublishText) {
    const PortCase& row = GetParam();
    const ContainerResource::PublishPort port = Parser::publishPort(row.text);
    EXPECT_EQ(port.hostAddress().text(), row.address);
    EXPECT_EQ(port.hostPort(), row.hostPort);
    EXPECT_EQ(port.containerPort(), row.containerPort);
    EXPECT_EQ(port.proto(), row.proto);
    EXPECT_EQ(port.count(), row.count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PublishPortTest,
    ::testing::Values(PortCase{"ports_alone", "8080:80", "0.0.0.0", 8080, 80, PublishProtocol::tcp, 1},
                      PortCase{"ipv4_and_protocol_in_capitals", "127.0.0.1:8080:80/UDP", "127.0.0.1", 8080, 80,
                               PublishProtocol::udp, 1},
                      PortCase{"ipv6_in_brackets", "[::1]:8080:80", "::1", 8080, 80, PublishProtocol::tcp, 1},
                      PortCase{"empty_brackets_are_no_address", "[]:8080:80", "0.0.0.0", 8080, 80, PublishProtocol::tcp,
                               1},
                      PortCase{"ranges", "8000-8009:9000-9009/tcp", "0.0.0.0", 8000, 9000, PublishProtocol::tcp, 10},
                      PortCase{"lowest_port", "2:2", "0.0.0.0", 2, 2, PublishProtocol::tcp, 1},
                      PortCase{"highest_port", "65535:65535", "0.0.0.0", 65535, 65535, PublishProtocol::tcp, 1},
                      PortCase{"plus_signs", "+8080:+80", "0.0.0.0", 8080, 80, PublishProtocol::tcp, 1}),
    pallinor::test::CaseName());

class PublishPortFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PublishPortFailureTest, RefusesWithItsText) {
    // The bad text comes second, after a good "80:80", so the reader has to get past one entry and
    // still report the fault of the next. The lambda needs no capture because GetParam is a static
    // member function.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishPorts({"80:80", GetParam().text}); }), GetParam().message);
}

// Port messages differ by stage: 70000 and 1-2-3 do not read as ports and are an invalid port,
// while 0, 1 and 9-8 do read and then fail as an invalid port range. Where both sides are bad, as
// in 1:1, the host side is the one reported. Address and count refusals quote the whole text, port
// refusals just their own piece, and the protocol is quoted in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishPortFailureTest,
    ::testing::Values(FailureCase{"port_one", "1:1", "invalid publish host port range: 1"},
                      FailureCase{"port_zero", "0:80", "invalid publish host port range: 0"},
                      FailureCase{"container_port_one", "80:1", "invalid publish container port range: 1"},
                      FailureCase{"run_backwards", "9-8:1-2", "invalid publish host port range: 9-8"},
                      FailureCase{"port_past_16_bits", "70000:80", "invalid publish host port: 70000"},
                      FailureCase{"three_piece_run", "1-2-3:1-2-3", "invalid publish host port: 1-2-3"},
                      FailureCase{"sign_without_digits", "80:+-80", "invalid publish container port: +-80"},
                      FailureCase{"no_container_port", "80:", "invalid publish container port: "},
                      FailureCase{"unequal_counts", "8000-8009:9000",
                                  "publish host and container port counts are not equal: "
                                  "8000-8009:9000"},
                      FailureCase{"ipv4_in_brackets", "[10.0.0.1]:80:80",
                                  "invalid publish IPv6 address: [10.0.0.1]:80:80"},
                      FailureCase{"bad_ipv6", "[::g]:80:80", "invalid publish IPv6 address: [::g]:80:80"},
                      FailureCase{"bad_ipv4", "300.1.1.1:80:80", "invalid publish IPv4 address: 300.1.1.1:80:80"},
                      FailureCase{"sctp", "80:80/SCTP", "invalid publish protocol: sctp"},
                      FailureCase{"lone_port", "80", "invalid publish value: 80"},
                      FailureCase{"empty", "", "invalid publish value: "}),
    pallinor::test::CaseName());

// These tests need a folder they may fill: publishSocket creates the host path's folder and
// refuses a path that is already taken.
class PublishSocketTest : public test::WorkingFolderTest {};

// A listening Unix socket at the path, as a running server leaves it.
int listenAt(const std::string& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy adds no terminator, so it stops one byte short of the array and the zeroed address
    // supplies the NUL. The path has to fit in that room, as a longer one is cut and a different
    // name is bound.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // bind is what makes the socket file appear, and the file outlives the descriptor, which the
    // caller has to close. This is an EXPECT because an ASSERT needs a function that returns void.
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << path;
    return descriptor;
}

TEST_F(PublishSocketTest, MakesTheHostPathAbsoluteAndItsFolder) {
    // The first host path is relative and its folders do not exist yet; the second is already
    // absolute and must come back unchanged.
    const std::vector<ContainerResource::PublishSocket> sockets =
        Parser::publishSockets({"sock/inner/a.sock:/run/a.sock", root() + "/b.sock:/run/b.sock"});
    // Stops the test here on a wrong count, before the elements are indexed.
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(sockets[0].hostPath.string(), root() + "/sock/inner/a.sock");
    EXPECT_EQ(sockets[0].containerPath.string(), "/run/a.sock");
    EXPECT_FALSE(sockets[0].permissions.has_value());
    // Parsing makes the missing folders but not the socket file, which has to stay free because an
    // existing one would be refused.
    EXPECT_TRUE(std::filesystem::is_directory(tempPath() / "sock" / "inner"));
    EXPECT_FALSE(std::filesystem::exists(tempPath() / "sock" / "inner" / "a.sock"));
    EXPECT_EQ(sockets[1].hostPath.string(), root() + "/b.sock");
}

TEST_F(PublishSocketTest, RefusesWhatIsAlreadyAtTheHostPathAndLeavesIt) {
    pallinor::test::writeFile(tempPath() / "file.sock", "keep");
    // The target does not exist, so a check that followed the link would find the host path free.
    // The refusal expected below holds only if the link itself is looked at.
    std::filesystem::create_symlink(tempPath() / "nowhere", tempPath() / "link.sock");
    const int listening = listenAt(root() + "/live.sock");
    // The option texts are relative, but the messages name the absolute path. A socket and any
    // other kind of file get different messages.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishSocket("live.sock:/run/a.sock"); }),
              "host socket " + root() + "/live.sock already exists and may be in use");
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishSocket("file.sock:/run/a.sock"); }),
              "host path " + root() + "/file.sock exists and is not a socket");
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishSocket("link.sock:/run/a.sock"); }),
              "host path " + root() + "/link.sock exists and is not a socket");
    ::close(listening);
    EXPECT_EQ(pallinor::test::readFile(tempPath() / "file.sock"), "keep");
    // is_symlink does not follow the link, so this is true although the target is missing.
    EXPECT_TRUE(std::filesystem::is_symlink(tempPath() / "link.sock"));
}

TEST_F(PublishSocketTest, RefusesAMalformedText) {
    const std::string format = ". Expected: host_path:container_path";
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishSocket("/tmp/a.sock"); }),
              "invalid publish-socket format /tmp/a.sock" + format);
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishSocket("a:b:c"); }),
              "invalid publish-socket format a:b:c" + format);
    // Unlike the host path, a relative container path is refused and not completed.
    EXPECT_EQ(invalidArgumentMessage([] { Parser::publishSocket("a.sock:run/a.sock"); }),
              "containerPath must be absolute: run/a.sock");
    pallinor::test::writeFile(tempPath() / "plain", "");
    // A plain file stands where the host path needs a folder. The file system's own error comes
    // through as it is, not turned into an invalidArgument.
    EXPECT_THROW(Parser::publishSocket("plain/a.sock:/run/a.sock"), std::filesystem::filesystem_error);
}

// What one network text must give. A property that the text leaves out is expected as nullopt, not
// as some default value.
struct NetworkCase {
    std::string name;
    std::string text;
    std::string network;
    std::optional<std::string> macAddress;
    std::optional<std::uint32_t> mtu;
};

class NetworkTest : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkTest, ReadsTheNetworkText) {
    const Parser::ParsedNetwork parsed = Parser::network(GetParam().text);
    EXPECT_EQ(parsed.name, GetParam().network);
    EXPECT_EQ(parsed.macAddress, GetParam().macAddress);
    EXPECT_EQ(parsed.mtu, GetParam().mtu);
}

// The MAC text is passed on unchecked, so "not-a-mac" comes back as written, while the MTU may run
// from 1280 to 65535 with both ends allowed. Of two values for one property the later is kept:
// mtu=1400,mtu=1500 gives 1500.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkTest,
    ::testing::Values(NetworkCase{"name_alone", "default", "default", std::nullopt, std::nullopt},
                      NetworkCase{"mtu_and_mac", "net,mtu=1500,mac=02:42:ac:11:00:02", "net", "02:42:ac:11:00:02",
                                  1500},
                      NetworkCase{"mac_kept_unchecked", "net,mac=not-a-mac", "net", "not-a-mac", std::nullopt},
                      NetworkCase{"lowest_mtu", "net,mtu=1280", "net", std::nullopt, 1280},
                      NetworkCase{"highest_mtu", "net,mtu=65535", "net", std::nullopt, 65535},
                      NetworkCase{"a_later_property_wins", "net,mtu=1400,mtu=1500", "net", std::nullopt, 1500}),
    pallinor::test::CaseName());

class NetworkFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(NetworkFailureTest, RefusesWithItsText) {
    EXPECT_EQ(invalidArgumentMessage([] { Parser::network(GetParam().text); }), GetParam().message);
}

// Begins with the quote that closes the refused value, so an empty value shows up in the message
// as ''.
const std::string mtuRange = "': must be between 1280 and 65535";

// A property has to hold exactly one equals sign, so "mtu", "mtu=1=2" and the empty piece after a
// lone comma are format errors. "mtu=" passes that step and fails as a value, with the same
// message as a number out of range. "15OO" ends in two letters, not in zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFailureTest,
    ::testing::Values(FailureCase{"empty", "", "network specification cannot be empty"},
                      FailureCase{"no_name", ",mtu=1500", "network name cannot be empty"},
                      FailureCase{"mtu_too_small", "net,mtu=1279", "invalid mtu value '1279" + mtuRange},
                      FailureCase{"mtu_too_large", "net,mtu=65536", "invalid mtu value '65536" + mtuRange},
                      FailureCase{"mtu_empty", "net,mtu=", "invalid mtu value '" + mtuRange},
                      FailureCase{"mtu_not_a_number", "net,mtu=15OO", "invalid mtu value '15OO" + mtuRange},
                      FailureCase{"lone_comma", "net,", "invalid property format '' in network specification 'net,'"},
                      FailureCase{"property_without_value", "net,mtu",
                                  "invalid property format 'mtu' in network specification 'net,mtu'"},
                      FailureCase{"property_with_two_values", "net,mtu=1=2",
                                  "invalid property format 'mtu=1=2' in network specification 'net,mtu=1=2'"},
                      FailureCase{"names_are_case_sensitive", "net,MTU=1500",
                                  "unknown network property 'MTU'. Available properties: mac, mtu"},
                      FailureCase{"empty_mac", "net,mac=", "mac address value cannot be empty"}),
    pallinor::test::CaseName());

TEST(DomainNameTest, ChecksEveryLabel) {
    const std::string label63(63, 'a');
    // Four labels of 63 and three dots make 4 * 63 + 3 = 255, the longest name accepted. One more
    // letter in front gives 256, and a first label of 64.
    const std::string longest = label63 + "." + label63 + "." + label63 + "." + label63; // 255 characters
    // A single label is a name too. Empty labels are refused wherever they stand, which covers
    // "a..test", the trailing dot of "example.test." and the empty name; so are a hyphen at either
    // end of a label and an underscore.
    const std::vector<std::pair<std::string, bool>> rows = {
        {"example.test", true},
        {"a", true},
        {"xn--bcher-kva.test", true},
        {label63 + ".test", true},
        {longest, true},
        {"a" + longest, false},
        {label63 + "a.test", false},
        {"example.test.", false},
        {"-a.test", false},
        {"a-.test", false},
        {"a..test", false},
        {"under_score.test", false},
        {"", false},
    };
    for (const auto& [name, valid] : rows) {
        EXPECT_EQ(Parser::isValidDomainName(name), valid) << name;
    }
    EXPECT_TRUE(Parser::isValidDomainNameLabel("a-1"));
    EXPECT_FALSE(Parser::isValidDomainNameLabel(""));
    // The label check takes one label, so the dot that separates labels in a whole name is refused
    // here.
    EXPECT_FALSE(Parser::isValidDomainNameLabel("a.b"));
}

} // namespace
} // namespace ContainerAPIClient
