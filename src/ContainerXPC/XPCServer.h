// XPCServer: the service half of the message layer. It listens on a named service (or on a listener the caller
// made), serves each client connection on a thread of its own and each request on a thread of its own, checks
// every request (a reply context, the client's effective uid, a known route), calls the route's handler and sends
// its reply, or an error reply made from the request. Failures are logged at error level and answered; none
// stops the server. A handler gets the request, its connection's session and a stop_token triggered when the
// client goes. listen() blocks until the listener ends (cancel(), or another server holds the name) and returns
// only after every connection thread has ended.
//   XPCServer server("div.azeva.ririzurud.apiserver", {{"ping", XPCServer::route(ping)}}, log);
//   std::jthread serving([&] { server.listen(); });
//   server.cancel();
#pragma once

#include "ContainerLog/Logger.h"
#include "ContainerXPC/Transport/Listener.h"
#include "ContainerXPC/XPCMessage.h"
#include "ContainerXPC/XPCServerSession.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace ContainerXPC {

using RouteHandler =
    std::function<XPCMessage(const XPCMessage& request, XPCServerSession& session, std::stop_token clientGone)>;

// The route a request names under XPCMessage::routeKey; none when it holds no string there.
std::optional<std::string> route(const Object& request);

class XPCServer {
public:
    using Routes = std::map<std::string, RouteHandler>;

    XPCServer(const std::string& identifier, Routes routes, ContainerLog::Logger log);
    XPCServer(std::unique_ptr<Transport::Listener> listener, Routes routes, ContainerLog::Logger log);
    ~XPCServer();
    XPCServer(const XPCServer&) = delete;
    XPCServer& operator=(const XPCServer&) = delete;

    // A route handler that ignores the session and the stop.
    static RouteHandler route(std::function<XPCMessage(const XPCMessage& request)> handler);

    void listen();
    void cancel();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::mutex lock_;
    std::unique_ptr<Transport::Listener> listener_;
};

} // namespace ContainerXPC
