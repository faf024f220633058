// XPCServerSession: the server's object for one client connection, handed to every route handler of that
// connection. Handlers register work with onDisconnect(); the server runs it once, in registration order, after
// the connection's last request has finished. Sessions compare by identity. Thread-safe.
//   session.onDisconnect([id] { releaseContainer(id); });
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace ContainerXPC {

class XPCServerSession {
public:
    using Handler = std::function<void()>;

    XPCServerSession() = default;
    XPCServerSession(const XPCServerSession&) = delete;
    XPCServerSession& operator=(const XPCServerSession&) = delete;

    void onDisconnect(Handler handler);
    // Runs the registered handlers one after another on the calling thread; a handler's failure is its own.
    void fireDisconnect();

    bool operator==(const XPCServerSession& other) const { return this == &other; }

private:
    std::mutex mutex_;
    std::vector<Handler> disconnectHandlers_;
};

} // namespace ContainerXPC
