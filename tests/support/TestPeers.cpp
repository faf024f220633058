/*
 * Finds the Docker Engine that the tests talk to, checks that it is alive and builds the
 * environment that points a docker client at it. The fixture's SetUp reads the socket path from
 * the environment, pings the engine and only then stores the path, from which dockerEnvironment
 * and exportDockerEnvironment derive their values. The free functions keep no state and can be
 * used without the fixture.
 */
#include "support/TestPeers.h"

#include "support/ScopedEnvironment.h"

#include "app/base/SecureRandom.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pallinor::test {
namespace {

// Sole owner of a descriptor: a copy would close the same number twice. A negative value may be
// held, so the result of a failed socket() can be wrapped first and tested afterwards.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool waitFor(int fd, short events, int timeoutMilliseconds) {
    pollfd entry{fd, events, 0};
    int ready;
    // A signal that interrupts poll starts the wait again with the full timeout. A hang-up or
    // error also counts as ready, and the recv that follows reports it.
    do {
        ready = ::poll(&entry, 1, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

std::optional<std::string> dockerTestSocket() {
    const char* value = std::getenv("PALLINOR_TEST_DOCKER_SOCKET");
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

bool dockerAnswers(const std::string& socketPath) {
    sockaddr_un address{};
    // The path and its terminating zero must both fit: with Linux's 108-byte sun_path, 107
    // characters pass and 108 are refused.
    if (socketPath.size() >= sizeof(address.sun_path)) {
        return false;
    }
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    // HTTP/1.0 without keep-alive makes the server close after its reply, so the read loop below
    // ends at end of stream and needs no Content-Length.
    const std::string request = "GET /_ping HTTP/1.0\r\nHost: localhost\r\n\r\n";
    // MSG_NOSIGNAL turns a peer that has closed into an error return; SIGPIPE would end the whole
    // test program.
    if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        return false;
    }
    std::string reply;
    char buffer[4096];
    while (waitFor(fd.get(), POLLIN, 5000)) {
        const ssize_t count = ::recv(fd.get(), buffer, sizeof(buffer), 0);
        if (count <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    return reply.starts_with("HTTP/1.") && reply.find(" 200 ") != std::string::npos && reply.ends_with("OK");
}

std::string dockerCLIPath() {
    // Debian's 20.10 client prints the word "json" for --format json.
    return std::filesystem::exists("/usr/local/bin/docker") ? "/usr/local/bin/docker" : "/usr/bin/docker";
}

void DockerPeerTest::SetUp() {
    const auto socket = dockerTestSocket();
    // Both macros return from SetUp and keep the test body from running, so a body that runs finds
    // socket_ set.
    if (!socket) {
        GTEST_SKIP() << "PALLINOR_TEST_DOCKER_SOCKET is unset: run through scripts/test to use the Docker Engine";
    }
    if (!dockerAnswers(*socket)) {
        GTEST_FAIL() << "the Docker Engine at " << *socket << " does not answer GET /_ping";
    }
    socket_ = *socket;
}

std::map<std::string, std::string> DockerPeerTest::dockerEnvironment() const {
    return dockerPeerEnvironment(socket_);
}

void DockerPeerTest::exportDockerEnvironment(EnvironmentChanges& changes) const {
    for (const auto& [name, value] : dockerEnvironment()) {
        if (name != "PATH" && name != "HOME") {
            changes.set(name, value);
        }
    }
}

std::map<std::string, std::string> dockerPeerEnvironment(const std::string& socket) {
    // Everything hangs off the socket's folder: /run/t/docker.sock gives HOME /run/t and
    // DOCKER_CONFIG /run/t/client-config, which keeps the developer's own docker settings out.
    const std::filesystem::path folder = std::filesystem::path(socket).parent_path();
    return {{"DOCKER_HOST", "unix://" + socket},
            {"DOCKER_CONFIG", (folder / "client-config").string()},
            {"HOME", folder.string()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
}

std::string randomNameSuffix() {
    std::string suffix;
    for (const unsigned char byte : secureRandomBytes(4)) {
        constexpr const char* digits = "0123456789abcdef";
        // High half first: the byte 0x3A becomes "3a", so four bytes give eight digits.
        suffix.push_back(digits[byte >> 4]);
        suffix.push_back(digits[byte & 0x0F]);
    }
    return suffix;
}

} // namespace pallinor::test
