#include "support/LoopbackRegistry.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pallinor::test {

bool loopbackPortAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

LoopbackRegistry::LoopbackRegistry() {
    const int port = freeLoopbackPort();
    host_ = "127.0.0.1:" + std::to_string(port);
    const auto config = storage_.path() / "config.yml";
    writeFile(config, "version: 0.1\nlog:\n  level: error\nstorage:\n  filesystem:\n    rootdirectory: " +
                          (storage_.path() / "data").string() + "\nhttp:\n  addr: " + host_ + "\n");
    process_ = StreamingProcess::start(
        {"/usr/bin/docker-registry", {"serve", config.string()}}, [](StreamingProcess::Output, std::string_view) {},
        [](std::int32_t) {});
    for (int attempt = 0; attempt < 100 && !loopbackPortAnswers(port); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!loopbackPortAnswers(port)) {
        throw std::runtime_error("docker-registry did not start on " + host_);
    }
}

LoopbackRegistry::~LoopbackRegistry() {
    process_->terminate();
}

} // namespace pallinor::test
