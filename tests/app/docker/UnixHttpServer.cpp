/*
 * Serves scripted HTTP replies over a Unix socket, with the bytes and their timing chosen by a
 * handler. The constructor listens before it starts the accept thread, so a client can connect as
 * soon as it returns. The accept thread gives each connection a thread of its own, which reads one
 * request, records it, runs the handler and sends the steps. The handler is called without a lock,
 * so two connections can run it at the same time. The waiting loops poll stopping_ at short
 * intervals, which lets the destructor join the threads.
 */
#include "app/docker/UnixHttpServer.h"

#include <cctype>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pallinor::test {
namespace {

// Also true when the peer has hung up, since poll reports that unasked; the recv that follows then
// returns 0 or less. A time-out and a failed poll both give false.
bool readable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
}

std::string lowercase(std::string text) {
    for (char& character : text) {
        // tolower is undefined for negative values, so a plain char has to pass through unsigned
        // char first.
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return text;
}

} // namespace

UnixHttpServer::UnixHttpServer(std::string socketPath, Handler handler)
    : socketPath_(std::move(socketPath))
    , handler_(std::move(handler)) {
    ::unlink(socketPath_.c_str());
    // The path has to be free by now, because bind fails on an existing file, even a socket nobody
    // listens on.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath_.c_str(), sizeof(address.sun_path) - 1);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0) {
        throw std::runtime_error("cannot listen on " + socketPath_);
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
}

UnixHttpServer::~UnixHttpServer() {
    stopping_ = true;
    // The accept thread is the one that adds to connections_, so it is joined first; after that
    // the vector no longer changes and needs no lock.
    acceptor_.join();
    for (std::thread& connection : connections_) {
        connection.join();
    }
    ::close(listener_);
    ::unlink(socketPath_.c_str());
}

std::vector<UnixHttpServer::Request> UnixHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool UnixHttpServer::waitForClientClose(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The count never goes down, so a close that came before this call returns true at once.
    return closed_.wait_for(lock, timeout, [this] { return clientCloses_ > 0; });
}

UnixHttpServer::Response UnixHttpServer::reply(int status, const std::string& body, const std::string& contentType) {
    return Response{{Step{
        std::chrono::milliseconds(0),
        head(status, "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
            body}}};
}

std::string UnixHttpServer::head(int status, const std::string& extraHeaders) {
    // The final line break is the blank line that ends the head, so each extra header must bring
    // its own line break, as in reply.
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + extraHeaders + "\r\n";
}

void UnixHttpServer::acceptLoop() {
    while (!stopping_) {
        // A plain accept would block until a client came; the 50 ms limit lets the loop see a
        // stop.
        if (!readable(listener_, 50)) {
            continue;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }
}

void UnixHttpServer::serve(int fd) {
    std::string received;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    while (!stopping_ && headEnd == std::string::npos) {
        if (!readable(fd, 50)) {
            continue;
        }
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
        if (count <= 0) {
            ::close(fd);
            return;
        }
        received.append(buffer, static_cast<std::size_t>(count));
        // Searches all bytes received so far, so a blank line split over two reads is still found.
        headEnd = received.find("\r\n\r\n");
    }
    if (headEnd == std::string::npos) {
        ::close(fd);
        return;
    }
    Request request;
    const std::string headText = received.substr(0, headEnd);
    std::size_t lineEnd = headText.find("\r\n");
    const std::string requestLine = headText.substr(0, lineEnd);
    const std::size_t firstBlank = requestLine.find(' ');
    const std::size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    request.method = requestLine.substr(0, firstBlank);
    request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    // The last header has no line break left inside headText, so lineEnd becomes npos and the loop
    // ends after that line. "Host: engine" is stored as "host" with the value "engine".
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = headText.find("\r\n", start);
        const std::string line =
            headText.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ') {
                ++valueStart;
            }
            request.headers[lowercase(line.substr(0, colon))] = line.substr(valueStart);
        }
    }
    // The reads above may already have taken part of the body; the 4 skips the blank line's bytes.
    request.body = received.substr(headEnd + 4);
    const auto length = request.headers.find("content-length");
    const std::size_t expected = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (!stopping_ && request.body.size() < expected) {
        if (!readable(fd, 50)) {
            continue;
        }
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
        if (count <= 0) {
            break;
        }
        request.body.append(buffer, static_cast<std::size_t>(count));
    }
    {
        // Recorded before the handler runs, so a client that has its reply can count on finding
        // its request in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const Response response = handler_(request);
    for (const Step& step : response.steps) {
        // Each delay counts from the end of the step before it and is slept in 10 ms slices, so a
        // stop cuts it short.
        const auto until = std::chrono::steady_clock::now() + step.delay;
        while (!stopping_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
    }
    if (response.holdOpen) {
        while (!stopping_) {
            // Bytes that still arrive are dropped. A recv of 0 or less means that the client is
            // gone, and this alone is counted; a stop ends the loop uncounted.
            if (readable(fd, 50) && ::recv(fd, buffer, sizeof(buffer), 0) <= 0) {
                std::lock_guard lock(mutex_);
                ++clientCloses_;
                closed_.notify_all();
                break;
            }
        }
    }
    ::close(fd);
}

} // namespace pallinor::test
