/*
 * Keeps the disconnect handlers of a connection and runs them in registration order on the calling
 * thread, from a copy, so a handler may call onDisconnect() without deadlock.
 */
#include "ContainerXPC/XPCServerSession.h"

namespace ContainerXPC {

void XPCServerSession::onDisconnect(Handler handler) {
    std::lock_guard lock(mutex_);
    disconnectHandlers_.push_back(std::move(handler));
}

void XPCServerSession::fireDisconnect() {
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = disconnectHandlers_;
    }
    for (const Handler& handler : handlers) {
        try {
            handler();
        } catch (...) {
            // The other handlers still run.
        }
    }
}

} // namespace ContainerXPC
