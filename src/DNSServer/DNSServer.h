// DNSServer: a small DNS server over UDP or a Unix-domain datagram socket. It holds no data of its own: each
// datagram of at most 512 bytes is decoded, answered by the handler chain and sent back to its sender; a query
// that cannot be decoded or answered gets an error reply, and a reply without answers that is not NOERROR goes out
// as NXDOMAIN. A datagram with QR set (a response) is never answered. Datagrams are handled one at a time, in the
// calling thread; replies are sent without blocking, so a sender that does not read loses its replies and the
// others are still served. run() blocks until the stop token fires (which closes the socket and ends the run
// normally, however many datagrams are waiting) and throws std::system_error when it cannot bind. Both fields may
// be replaced between runs; a run uses the values it began with.
//   DNSServer::DNSServer server{std::make_shared<StandardQueryValidator>(resolver), logger};
//   std::jthread thread([server](std::stop_token stop) { server.run("127.0.0.1", 2053, stop); });
#pragma once

#include "ContainerLog/Logger.h"
#include "DNSServer/Handlers/DNSHandler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace DNSServer {

struct DNSServer {
    // Sends one reply to the datagram's sender; throws when the write fails.
    using Send = std::function<void(std::span<const std::uint8_t> reply)>;

    static constexpr std::size_t maximumQuerySize = 512;

    std::shared_ptr<const DNSHandler> handler;
    // Nothing is logged without one.
    std::optional<ContainerLog::Logger> log{};

    // Serves UDP on a local address (SO_REUSEADDR set).
    void run(const std::string& host, std::uint16_t port, std::stop_token stop) const;
    // Serves a Unix-domain datagram socket, replacing a socket (and nothing else) left at the path.
    void run(const std::string& socketPath, std::stop_token stop) const;
    // Changes nothing: a run ends when its stop token fires.
    void stop() const {}

    // Processes one received datagram and sends at most one reply (none to a response or an oversized datagram).
    // A failed send is logged; only an error reply that cannot be encoded throws (and ends the run).
    void handle(std::span<const std::uint8_t> packet, const Send& send) const;

private:
    void note(ContainerLog::LogLevel level, const std::string& message) const;
    std::vector<std::uint8_t> errorReply(std::span<const std::uint8_t> packet, ReturnCode returnCode) const;
};

} // namespace DNSServer
