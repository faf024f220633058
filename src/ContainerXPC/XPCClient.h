// XPCClient: the one connection through which the program talks to a container service. It connects to the
// service at its first request, sends one XPCMessage per request and turns the outcome into the reply or a thrown
// ContainerRuntimeError: a connection error is `interrupted` ("XPC connection error: ..."), an error payload is
// thrown with its own code, a time-out is `internalError` "XPC timeout for request to <service>/<route>".
// Requests may be sent concurrently from any thread. No request is sent twice: one that fails, fails. A service
// whose socket is not there or not listening yet (one that is starting) is waited for, on the caller's thread, for
// up to Transport::Connection::connectWindow and never past the request's time-out; after close() requests fail.
// Destroying the client closes its connection.
//   auto client = std::make_shared<XPCClient>("div.azeva.ririzurud.apiserver");
//   XPCMessage reply = client->send(request, XPCClient::xpcRegistrationTimeout);
//   client->sendAsync(request, std::nullopt, [](XPCResult result) { ... });   // holds no thread while it waits
#pragma once

#include "ContainerXPC/Clock.h"
#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/XPCMessage.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace ContainerXPC {

class XPCClientSession;
class PendingRequest;

// The outcome of one request: the reply, or the error it failed with.
struct XPCResult {
    std::optional<XPCMessage> reply;
    std::exception_ptr error;

    // The reply, or the error thrown.
    XPCMessage get() const;
};

class XPCClient : public std::enable_shared_from_this<XPCClient> {
public:
    using Timeout = std::optional<Clock::Duration>;
    using Completion = std::function<void(XPCResult)>;

    static constexpr std::chrono::seconds xpcRegistrationTimeout{60};

    // A connection to a named service; nothing is contacted here.
    explicit XPCClient(std::string service, Clock& clock = Clock::continuous());
    // A connection made elsewhere; `label` stands for the service name in time-out messages.
    XPCClient(std::shared_ptr<Transport::Connection> connection, std::string label, Clock& clock = Clock::continuous());
    ~XPCClient();
    XPCClient(const XPCClient&) = delete;
    XPCClient& operator=(const XPCClient&) = delete;

    // Blocks until the reply, the time-out or, while a time-out runs, a stop (ContainerRuntimeError cancelled
    // "XPC request cancelled"). Without a time-out it waits however long the reply takes, stop or not.
    XPCMessage send(const XPCMessage& request, Timeout responseTimeout = std::nullopt, std::stop_token stop = {});
    // The same without waiting for the reply (only a service that is starting is waited for): `completion` runs
    // once, on the pool or on the thread that advances the clock.
    void sendAsync(const XPCMessage& request, Timeout responseTimeout, Completion completion);

    pid_t remotePid() const;
    const std::string& service() const { return service_; }
    // Calls `handler` for every error event of the connection (interrupted, invalid, termination imminent);
    // replaces the handler a session or an earlier call installed.
    void setDisconnectHandler(std::function<void()> handler);
    // A session on this client; the client must be owned by a shared_ptr.
    std::shared_ptr<XPCClientSession> openSession();
    void close();

private:
    friend class XPCClientSession;
    void setEventHandler(Transport::Connection::Handler handler);
    std::shared_ptr<PendingRequest> start(const XPCMessage& request, Timeout responseTimeout, Completion completion);

    std::shared_ptr<Transport::Connection> connection_;
    std::string service_;
    Clock& clock_;
};

} // namespace ContainerXPC
