/*
 * Runs docker-registry as a child process and offers the socket helpers needed for that. The
 * constructor settles the port, writes a config file into the temporary folder, starts the server
 * with it and polls until the port accepts a TCP connection; no HTTP request is made. The
 * destructor terminates the process.
 */
#include "support/LoopbackRegistry.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pallinor::test {

namespace {

// inet_pton takes dotted IPv4 text only, so a name such as localhost throws here.
sockaddr_in socketAddress(const std::string& text, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) {
        throw std::invalid_argument("not an IPv4 address: " + text);
    }
    return address;
}

} // namespace

bool loopbackPortAnswers(int port, const std::string& addressText) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = socketAddress(addressText, port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

int freeLoopbackPort(const std::string& addressText) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port at bind, and getsockname then writes the choice
    // back into address. The socket is closed before returning, so the port is not reserved for
    // the caller.
    sockaddr_in address = socketAddress(addressText, 0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

LoopbackRegistry::LoopbackRegistry(const std::string& address, int requestedPort) {
    const int port = requestedPort != 0 ? requestedPort : freeLoopbackPort(address);
    host_ = port == 80 ? address : address + ":" + std::to_string(port);
    const std::string listen = address + ":" + std::to_string(port);
    const auto config = storage_.path() / "config.yml";
    writeFile(config, "version: 0.1\nlog:\n  level: error\nstorage:\n  filesystem:\n    rootdirectory: " +
                          (storage_.path() / "data").string() + "\nhttp:\n  addr: " + listen + "\n");
    process_ = StreamingProcess::start(
        {"/usr/bin/docker-registry", {"serve", config.string()}}, [](StreamingProcess::Output, std::string_view) {},
        [](std::int32_t) {});
    // At most 100 pauses of 100 ms, so a server that never answers fails the constructor after
    // about ten seconds.
    for (int attempt = 0; attempt < 100 && !loopbackPortAnswers(port, address); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!loopbackPortAnswers(port, address)) {
        throw std::runtime_error("docker-registry did not start on " + host_);
    }
}

LoopbackRegistry::~LoopbackRegistry() {
    process_->terminate();
}

} // namespace pallinor::test
