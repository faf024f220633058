/*
 * Passes send() and close() on to the client, and turns the connection's error events into a
 * posted job that calls the registered handlers.
 */
#include "ContainerXPC/XPCClientSession.h"

#include "ContainerXPC/Transport/Reactor.h"

namespace ContainerXPC {

std::shared_ptr<XPCClientSession> XPCClientSession::create(std::shared_ptr<XPCClient> client) {
    std::shared_ptr<XPCClientSession> session(new XPCClientSession(client));
    // The session holds the client and the client holds this handler, so a strong capture would
    // form a cycle that is never freed. Once the session is gone, lock() yields null and the event
    // is ignored.
    client->setEventHandler([weak = std::weak_ptr<XPCClientSession>(session)](const Object& event) {
        if (event.type() != ObjectType::error) {
            return;
        }
        if (auto live = weak.lock()) {
            live->runHandlers();
        }
    });
    return session;
}

XPCClientSession::XPCClientSession(std::shared_ptr<XPCClient> client)
    : client_(std::move(client)) {}

void XPCClientSession::onDisconnect(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

void XPCClientSession::runHandlers() {
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        // Copied, not moved: the list must survive for the next event, and the job runs without
        // mutex_, so a handler may itself call onDisconnect().
        handlers = handlers_;
    }
    Transport::Reactor::shared().post([handlers = std::move(handlers)] {
        for (const Handler& handler : handlers) {
            try {
                handler();
            } catch (...) {
                // One handler's failure does not keep the others from running.
            }
        }
    });
}

XPCMessage XPCClientSession::send(const XPCMessage& request, XPCClient::Timeout responseTimeout, std::stop_token stop) {
    return client_->send(request, responseTimeout, std::move(stop));
}

void XPCClientSession::close() {
    client_->close();
}

} // namespace ContainerXPC
