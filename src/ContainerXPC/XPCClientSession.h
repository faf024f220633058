// XPCClientSession: a companion of one XPCClient (held strongly) that runs the handlers registered with
// onDisconnect() each time the client's connection reports an error event: all of them, one after the other in
// registration order, on one pool job of their own, never on the connection's loop. Handlers stay registered,
// so each later event runs them again. Thread-safe. Releasing the session drops its handlers and leaves the
// connection open.
//   auto session = client->openSession();
//   session->onDisconnect([] { forgetCachedState(); });
#pragma once

#include "ContainerXPC/XPCClient.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ContainerXPC {

class XPCClientSession : public std::enable_shared_from_this<XPCClientSession> {
public:
    using Handler = std::function<void()>;

    // Use XPCClient::openSession() or create(): the connection's handler refers to the session weakly.
    static std::shared_ptr<XPCClientSession> create(std::shared_ptr<XPCClient> client);

    void onDisconnect(Handler handler);
    XPCMessage send(const XPCMessage& request, XPCClient::Timeout responseTimeout = std::nullopt,
                    std::stop_token stop = {});
    void close();

private:
    explicit XPCClientSession(std::shared_ptr<XPCClient> client);
    void runHandlers();

    std::shared_ptr<XPCClient> client_;
    std::mutex mutex_;
    std::vector<Handler> handlers_;
};

} // namespace ContainerXPC
