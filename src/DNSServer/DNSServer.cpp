#include "DNSServer/DNSServer.h"

#include "DNSServer/Records/DNSBindError.h"
#include "DNSServer/Records/WireBytes.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/local/datagram_protocol.hpp>
#include <asio/post.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace DNSServer {

namespace {

using ContainerLog::LogLevel;

// Room for any datagram a socket hands over; what is longer than a query may be is dropped unread anyway.
constexpr std::size_t receiveBufferSize = 65536;
// QR, the top bit of the header's third byte, marks a response.
constexpr std::size_t responseFlagOffset = 2;
constexpr std::uint8_t responseFlag = 0x80;

std::string questionList(const Message& query) {
    std::string text = "[";
    for (std::size_t index = 0; index < query.questions.size(); ++index) {
        text += (index == 0 ? "" : ", ") + query.questions[index].description();
    }
    return text + "]";
}

// Reads one datagram at a time until the socket closes (the stop token closes it) or handling fails.
// `received` handles a datagram and replies through the socket to its sender.
template<class Socket, class Received>
void serve(asio::io_context& io, Socket& socket, std::stop_token stop, Received received) {
    std::vector<std::uint8_t> buffer(receiveBufferSize);
    typename Socket::endpoint_type sender;
    std::exception_ptr failure;
    std::function<void()> receive = [&] {
        socket.async_receive_from(asio::buffer(buffer), sender, [&](const asio::error_code& error, std::size_t size) {
            // The stop closes the socket in a handler of its own; a datagram received just before it runs is not
            // handled, and no new receive is started on the closed socket.
            if (stop.stop_requested()) {
                return;
            }
            if (error) {
                if (error != asio::error::operation_aborted) {
                    failure = std::make_exception_ptr(asio::system_error(error));
                }
                return;
            }
            try {
                received(std::span<const std::uint8_t>(buffer.data(), size), sender);
            } catch (...) {
                failure = std::current_exception();
                return;
            }
            receive();
        });
    };
    const std::stop_callback closeOnStop(stop, [&] { asio::post(io, [&] { socket.close(); }); });
    // A reply to a peer that does not read fails at once instead of holding up every other sender.
    socket.non_blocking(true);
    receive();
    io.run();
    socket.close();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

void DNSServer::run(const std::string& host, std::uint16_t port, std::stop_token stop) const {
    const DNSServer server = *this;
    asio::io_context io;
    asio::ip::udp::resolver resolver(io);
    const asio::ip::udp::endpoint local =
        resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::passive)->endpoint();
    asio::ip::udp::socket socket(io, local.protocol());
    socket.set_option(asio::socket_base::reuse_address(true));
    socket.bind(local);
    serve(io, socket, stop, [&](std::span<const std::uint8_t> packet, const asio::ip::udp::endpoint& sender) {
        server.handle(packet, [&](std::span<const std::uint8_t> reply) {
            socket.send_to(asio::buffer(reply.data(), reply.size()), sender);
        });
    });
}

void DNSServer::run(const std::string& socketPath, std::stop_token stop) const {
    const DNSServer server = *this;
    // Only a socket left by an earlier run is replaced; any other file at the path makes the bind fail.
    struct stat existing {};
    if (lstat(socketPath.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
        unlink(socketPath.c_str());
    }
    asio::io_context io;
    asio::local::datagram_protocol::socket socket(io);
    socket.open();
    socket.bind(asio::local::datagram_protocol::endpoint(socketPath));
    serve(io, socket, stop,
          [&](std::span<const std::uint8_t> packet, const asio::local::datagram_protocol::endpoint& sender) {
              server.note(LogLevel::debug, "received packet from " + sender.path());
              server.handle(packet, [&](std::span<const std::uint8_t> reply) {
                  socket.send_to(asio::buffer(reply.data(), reply.size()), sender);
              });
              server.note(LogLevel::debug, "sent packet");
          });
}

void DNSServer::handle(std::span<const std::uint8_t> packet, const Send& send) const {
    if (packet.size() > maximumQuerySize) {
        note(LogLevel::error, "dropping oversized DNS packet: " + std::to_string(packet.size()) + " bytes");
        return;
    }
    // Replies are never answered: otherwise two servers (or one, sent a datagram forged from its own address)
    // would answer each other's error replies for ever.
    if (packet.size() > responseFlagOffset && (packet[responseFlagOffset] & responseFlag) != 0) {
        note(LogLevel::debug, "dropping DNS response packet");
        return;
    }
    std::vector<std::uint8_t> reply;
    try {
        note(LogLevel::debug, "reading data");
        note(LogLevel::debug, "deserializing message");
        const Message query = Message::deserialize(packet);
        note(LogLevel::debug, "processing query: " + questionList(query));
        note(LogLevel::debug, "awaiting processing");
        std::optional<Message> answered = handler->answer(query);
        Message response = answered ? std::move(*answered) : handlerReply(query, ReturnCode::nonExistentDomain);
        // A name that exists without data of the asked type is the one reply without answers that is no NXDOMAIN.
        if (response.answers.empty() && response.returnCode != ReturnCode::noError) {
            response.returnCode = ReturnCode::nonExistentDomain;
        }
        note(LogLevel::debug, "serializing response");
        reply = response.serialize();
    } catch (const DNSBindError& error) {
        const bool unsupported = error.kind() == DNSBindError::Kind::unsupportedValue;
        note(LogLevel::error, std::string(unsupported ? "not implemented" : "format error") +
                                  " processing DNS message: " + error.what());
        reply = errorReply(packet, unsupported ? ReturnCode::notImplemented : ReturnCode::formatError);
    } catch (const std::exception& error) {
        note(LogLevel::error, std::string("error processing DNS message: ") + error.what());
        reply = errorReply(packet, ReturnCode::serverFailure);
    }
    note(LogLevel::debug, "sending response");
    try {
        send(reply);
    } catch (const std::exception& error) {
        note(LogLevel::error, std::string("failed to send DNS response: ") + error.what());
    }
    note(LogLevel::debug, "processing done");
}

std::vector<std::uint8_t> DNSServer::errorReply(std::span<const std::uint8_t> packet, ReturnCode returnCode) const {
    // The reply's first two bytes are the datagram's, whatever else could not be read.
    const Message reply{.id = readBigEndian<std::uint16_t>(packet, 0).value_or(0),
                        .type = MessageType::response,
                        .operationCode = OperationCode::query,
                        .returnCode = returnCode};
    return reply.serialize();
}

void DNSServer::note(ContainerLog::LogLevel level, const std::string& message) const {
    if (log) {
        log->log(level, message);
    }
}

} // namespace DNSServer
