/*
 * Sends requests over one connection and gives each a single outcome. start() makes a
 * PendingRequest, arms its timer and hands the connection a reply handler; whatever ends the
 * request goes through PendingRequest::complete(). sendAsync() passes the outcome to the caller's
 * completion, while send() with a time-out waits for it on a condition variable. Without a
 * time-out, send() bypasses all this and reads the reply through sendWithReplySync().
 */
#include "ContainerXPC/XPCClient.h"

#include "ContainerXPC/Transport/Frame.h"
#include "ContainerXPC/XPCClientSession.h"
#include "ContainerXPC/XPCErrorProperties.h"

#include <condition_variable>
#include <mutex>

namespace ContainerXPC {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using Transport::Connection;

std::exception_ptr failure(Code code, std::string message) {
    return std::make_exception_ptr(ContainerRuntimeError(code, std::move(message)));
}

// The reply handler's outcome: a connection error, an error payload or the reply.
XPCResult parseReply(const Object& reply) {
    if (reply.type() == ObjectType::error) {
        const Code code = connectionError(reply) ? Code::interrupted : Code::invalidState;
        return {std::nullopt, failure(code, "XPC connection error: " + errorDescription(reply).value_or("unknown"))};
    }
    XPCMessage message(reply);
    try {
        // Called only for its throw. The exception is kept in the result, not thrown through the
        // connection that runs the reply handler; XPCResult::get() rethrows it to the caller.
        message.error();
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
    return {std::move(message), nullptr};
}

} // namespace

// One request in flight: the first of the reply, the time-out and a stop completes it; the others find it done.
class PendingRequest {
public:
    explicit PendingRequest(XPCClient::Completion completion)
        : completion_(std::move(completion)) {}

    void setTimer(std::unique_ptr<Clock::Timer> timer) {
        std::lock_guard lock(mutex_);
        if (done_) {
            // The timer is already running when it gets here, so it may have fired and completed
            // the request first.
            timer->cancel();
        } else {
            timer_ = std::move(timer);
        }
    }

    void complete(XPCResult result) {
        XPCClient::Completion completion;
        std::unique_ptr<Clock::Timer> timer;
        {
            std::lock_guard lock(mutex_);
            if (done_) {
                return; // a reply after the time-out, or a time-out after the reply: dropped
            }
            done_ = true;
            completion = std::move(completion_);
            timer = std::move(timer_);
        }
        if (timer) {
            // When the time-out wins, this runs inside the callback of the very timer being
            // cancelled.
            timer->cancel();
        }
        // Runs after the mutex is released, so the completion may take locks of its own or block
        // without holding up a late reply or time-out.
        completion(std::move(result));
    }

private:
    std::mutex mutex_;
    bool done_ = false;
    XPCClient::Completion completion_;
    std::unique_ptr<Clock::Timer> timer_;
};

namespace {

// Held by the reply handler: should the connection drop the handler without calling it, the request still ends.
class ReplyGuard {
public:
    explicit ReplyGuard(std::shared_ptr<PendingRequest> request)
        : request_(std::move(request)) {}
    // After a normal reply this finds the request done and changes nothing.
    ~ReplyGuard() { request_->complete({std::nullopt, failure(Code::invalidState, "failed to receive XPC response")}); }
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;

    void complete(const Object& reply) { request_->complete(parseReply(reply)); }

private:
    std::shared_ptr<PendingRequest> request_;
};

const auto ignoreEvents = [](const Object&) {
};

// A service that is starting is waited for, but never past the request's own time-out.
Connection::Duration connectWindowWithin(const XPCClient::Timeout& responseTimeout) {
    if (!responseTimeout) {
        return Connection::connectWindow;
    }
    return std::min(Connection::connectWindow, std::chrono::duration_cast<Connection::Duration>(*responseTimeout));
}

} // namespace

XPCMessage XPCResult::get() const {
    if (error) {
        std::rethrow_exception(error);
    }
    // One of the two fields must be set: without an error, an empty reply would be dereferenced
    // here.
    return *reply;
}

XPCClient::XPCClient(std::string service, Clock& clock)
    : XPCClient(Connection::toService(service), service, clock) {}

XPCClient::XPCClient(std::shared_ptr<Connection> connection, std::string label, Clock& clock)
    : connection_(std::move(connection))
    , service_(std::move(label))
    , clock_(clock) {
    // Installed before activate(), so that the first event already has a handler.
    connection_->setEventHandler(ignoreEvents);
    connection_->activate();
}

XPCClient::~XPCClient() {
    close();
}

void XPCClient::sendAsync(const XPCMessage& request, Timeout responseTimeout, Completion completion) {
    start(request, responseTimeout, std::move(completion));
}

std::shared_ptr<PendingRequest> XPCClient::start(const XPCMessage& request, Timeout responseTimeout,
                                                 Completion completion) {
    auto pending = std::make_shared<PendingRequest>(std::move(completion));
    // Armed before the send, so time spent waiting for a starting service counts towards the
    // time-out. The callback copies the service name instead of capturing the client, which may be
    // gone by then.
    if (responseTimeout) {
        pending->setTimer(clock_.schedule(*responseTimeout, [pending, request, service = service_] {
            const std::string route = request.string(XPCMessage::routeKey).value_or("nil");
            pending->complete(
                {std::nullopt, failure(Code::internalError, "XPC timeout for request to " + service + "/" + route)});
        }));
    }
    // This local reference keeps the guard alive past the catch below; otherwise unwinding could
    // destroy it first and report its general error instead of invalidArgument.
    auto guard = std::make_shared<ReplyGuard>(pending);
    try {
        connection_->sendWithReply(
            request.underlying(), [guard](const Object& reply) { guard->complete(reply); },
            connectWindowWithin(responseTimeout));
    } catch (const Transport::FrameError& error) {
        pending->complete({std::nullopt, failure(Code::invalidArgument, error.what())});
    }
    return pending;
}

XPCMessage XPCClient::send(const XPCMessage& request, Timeout responseTimeout, std::stop_token stop) {
    if (!responseTimeout) {
        // Only the reply ends this wait, so the reply is read on this thread and wakes it directly.
        Object reply;
        try {
            reply = connection_->sendWithReplySync(request.underlying(), Connection::connectWindow);
        } catch (const Transport::FrameError& error) {
            throw ContainerRuntimeError(Code::invalidArgument, error.what());
        }
        return parseReply(reply).get();
    }
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<XPCResult> result;
    };
    // Shared with the completion, which may still be unlocking the mutex when the woken send()
    // returns.
    auto waiter = std::make_shared<Waiter>();
    auto pending = start(request, responseTimeout, [waiter](XPCResult result) {
        std::lock_guard lock(waiter->mutex);
        waiter->result = std::move(result);
        waiter->done.notify_all();
    });
    // A stop counts only while a time-out runs: without one the wait ends only with the reply.
    const std::stop_callback onStop(stop, [pending = pending] {
        pending->complete({std::nullopt, failure(Code::cancelled, "XPC request cancelled")});
    });
    // Locked after the stop callback is registered: if a stop was already requested, the callback
    // runs at once on this thread and its completion takes this mutex. Being declared later, the
    // lock is also released before onStop's destructor waits for a running callback.
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->result.has_value(); });
    return waiter->result->get();
}

pid_t XPCClient::remotePid() const {
    return connection_->remotePid();
}

void XPCClient::setDisconnectHandler(std::function<void()> handler) {
    setEventHandler([handler = std::move(handler)](const Object& event) {
        // Other events are dropped. The handler must not be empty, since calling an empty
        // std::function throws.
        if (event.type() == ObjectType::error) {
            handler();
        }
    });
}

void XPCClient::setEventHandler(Connection::Handler handler) {
    connection_->setEventHandler(std::move(handler));
}

std::shared_ptr<XPCClientSession> XPCClient::openSession() {
    // shared_from_this() throws std::bad_weak_ptr when no shared_ptr owns the client.
    return XPCClientSession::create(shared_from_this());
}

void XPCClient::close() {
    // The destructor comes here too, so a client closed explicitly cancels its connection twice.
    connection_->cancel();
}

} // namespace ContainerXPC
