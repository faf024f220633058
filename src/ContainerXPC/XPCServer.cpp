/*
 * Accepts client connections, reads requests from each and answers them through the route
 * handlers. Event handlers queue objects in an ObjectStream, and a reading thread takes them out
 * in order and starts one TaskGroup thread for each: listen() does this for connections,
 * handleClientConnection() for requests. Shutdown follows the same chain downwards: the listener's
 * stream finishes, the connection threads are asked to stop, and each finishes its request stream,
 * stops and joins its request threads, then fires the session's disconnect handlers. The routes
 * and the log are shared by these threads through Shared.
 */
#include "ContainerXPC/XPCServer.h"

#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/XPCErrorProperties.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <thread>
#include <typeinfo>
#include <unistd.h>

namespace ContainerXPC {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerLog::LogLevel;
using Transport::Connection;

// An unbounded stream of objects from a handler to one reading thread; the handler never waits.
class ObjectStream {
public:
    // Objects that arrive after finish() are dropped.
    void yield(Object object) {
        std::lock_guard lock(mutex_);
        if (!finished_) {
            objects_.push_back(std::move(object));
            changed_.notify_all();
        }
    }
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    // The next object; none once the stream has finished and is empty.
    std::optional<Object> next() {
        std::unique_lock lock(mutex_);
        // finish() does not discard what is queued: with two objects waiting, the next two calls
        // return them and the third returns none.
        changed_.wait(lock, [&] { return finished_ || !objects_.empty(); });
        if (objects_.empty()) {
            return std::nullopt;
        }
        Object object = std::move(objects_.front());
        objects_.pop_front();
        return object;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Object> objects_;
    bool finished_ = false;
};

// Threads started for a stream's objects; finished ones are joined as new ones start, the rest at the end.
class TaskGroup {
public:
    // tasks_ has no lock, so a group belongs to the one thread that starts and ends its tasks. The
    // done flag is shared by the list entry and the thread, which sets it once work has returned.
    void start(std::function<void(std::stop_token)> work) {
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        tasks_.push_back({std::jthread([work = std::move(work), done](std::stop_token stop) {
                              work(stop);
                              *done = true;
                          }),
                          done});
    }
    // Asks every task still running to stop and waits for all.
    void cancelAndWait() {
        // Every stop is requested before the first join, so the tasks wind down together; clear()
        // alone would stop and join them one at a time.
        for (auto& task : tasks_) {
            task.thread.request_stop();
        }
        tasks_.clear();
    }
    ~TaskGroup() { cancelAndWait(); }

private:
    struct Task {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished() {
        // Erasing a task destroys its jthread, which joins it. Only tasks whose work has returned
        // are picked, so start() does not wait for a running one.
        tasks_.remove_if([](const Task& task) { return task.done->load(); });
    }
    std::list<Task> tasks_;
};

// request.reply() throws when the request has no reply context, so callers check for that first.
XPCMessage errorReply(const XPCMessage& request, const ContainerRuntimeError& error) {
    XPCMessage reply = request.reply();
    reply.set(error);
    return reply;
}

// The reply error for a handler's failure that is not a ContainerRuntimeError. The layer does not know the
// resource model, so a volume error is told by its type's name.
ContainerRuntimeError replyErrorFor(const std::exception& error) {
    const std::string text = error.what();
    // Through a reference to a polymorphic type, typeid gives the dynamic type, so a derived error
    // is recognised here. The match is case-sensitive: a text with "Volume" gives invalidArgument,
    // one with only "volume" gives unknown unless the type name matches.
    const std::string typeName = typeid(error).name();
    if (typeName.find("VolumeError") != std::string::npos || text.find("Volume") != std::string::npos) {
        return ContainerRuntimeError(Code::invalidArgument, text);
    }
    return ContainerRuntimeError(Code::unknown, text);
}

} // namespace

std::optional<std::string> route(const Object& request) {
    const Object value = request.get(std::string(XPCMessage::routeKey));
    if (value.isNull() || value.type() != ObjectType::string) {
        return std::nullopt;
    }
    return value.stringValue();
}

// Outlives the listening call for as long as a connection thread holds it. The routes are not
// changed after construction, so request threads search them without a lock.
struct XPCServer::Shared {
    Routes routes;
    ContainerLog::Logger log;

    void handleClientConnection(const std::shared_ptr<Connection>& connection, std::stop_token listenerEnded);
    void handleMessage(Connection& connection, const Object& object, XPCServerSession& session,
                       std::stop_token clientGone, std::atomic<bool>& handled) const;
    XPCMessage failureReply(const XPCMessage& request, const std::string& routeName) const;
};

void XPCServer::Shared::handleClientConnection(const std::shared_ptr<Connection>& connection,
                                               std::stop_token listenerEnded) {
    auto handled = std::make_shared<std::atomic<bool>>(false);
    XPCServerSession session;
    auto requests = std::make_shared<ObjectStream>();
    // The handler captures the stream, the flag and the log but not the connection, which would
    // otherwise keep itself alive. A client that closes before any request was handled is logged;
    // after one was handled, a plain close is silent and an interruption is still logged.
    connection->setEventHandler([requests, handled, log = log](const Object& event) {
        if (event.type() == ObjectType::dictionary) {
            requests->yield(event);
            return;
        }
        if (event.type() != ObjectType::error) {
            return;
        }
        // Logged before the stream ends, so the entry is there when the disconnect handlers run.
        if (!(*handled && connectionClosed(event))) {
            log.log(LogLevel::error, "xpc client handler connection error",
                    {{"error", errorDescription(event).value_or("no description")}});
        }
        if (connectionError(event)) {
            requests->finish();
        }
    });
    // Activated only now, so the first event already finds the handler and the stream.
    connection->activate();
    {
        // If the stop was already requested, the callback runs right here, and the loop below ends
        // once the queue is empty.
        std::stop_callback onListenerEnd(listenerEnded, [requests] { requests->finish(); });
        TaskGroup tasks;
        while (auto request = requests->next()) {
            // session and this are borrowed. They stay valid because cancelAndWait() joins every
            // request thread before session goes out of scope, and the caller's task holds the
            // Shared.
            tasks.start([this, connection, object = *request, &session, handled](std::stop_token clientGone) {
                handleMessage(*connection, object, session, clientGone, *handled);
                *handled = true;
            });
        }
        tasks.cancelAndWait();
    }
    // Runs after the last request thread has ended, so no route handler is still using the session
    // or registering with it.
    session.fireDisconnect();
    connection->cancel();
}

void XPCServer::Shared::handleMessage(Connection& connection, const Object& object, XPCServerSession& session,
                                      std::stop_token clientGone, std::atomic<bool>& handled) const {
    // Handled before the reply goes: a client that reads it may close at once, and that close is its normal end.
    const auto answer = [&](const XPCMessage& reply) {
        handled = true;
        connection.send(reply.underlying());
    };
    const auto& context = object.receivedContext();
    if (!context || !context->requestId) {
        log.log(LogLevel::error, "invalid request - no reply context");
        return; // nothing to answer: every answer is a reply made from the request
    }
    const XPCMessage request(object);
    // Checked before the route is read, so a client with another uid gets the same answer whatever
    // route it names. With server uid 501 and client uid 502, the reply carries invalidState.
    if (context->peerEuid != ::geteuid()) {
        log.log(LogLevel::error, "unauthorized request - uid mismatch",
                {{"server_euid", std::to_string(::geteuid())}, {"client_euid", std::to_string(context->peerEuid)}});
        answer(errorReply(request, ContainerRuntimeError(Code::invalidState, "unauthorized request")));
        return;
    }
    // The qualification is needed: inside this nested struct, plain route would find
    // XPCServer::route, which wraps handlers.
    const auto routeName = ContainerXPC::route(object);
    if (!routeName) {
        log.log(LogLevel::error, "invalid request - empty route");
        answer(errorReply(request, ContainerRuntimeError(Code::invalidArgument, "invalid request")));
        return;
    }
    const auto found = routes.find(*routeName);
    if (found == routes.end()) {
        log.log(LogLevel::error, "invalid request - unknown route", {{"route", *routeName}});
        // The client gets the same "invalid request" as for a missing route; only the log tells
        // the two apart.
        answer(errorReply(request, ContainerRuntimeError(Code::invalidArgument, "invalid request")));
        return;
    }
    // Every exception type is caught, because one that left the thread's function would end the
    // process.
    try {
        answer(found->second(request, session, clientGone));
    } catch (...) {
        answer(failureReply(request, *routeName));
    }
}

XPCMessage XPCServer::Shared::failureReply(const XPCMessage& request, const std::string& routeName) const {
    std::string text;
    std::optional<ContainerRuntimeError> replyError;
    try {
        // Rethrows the exception being handled to sort it by type, so this method may be called
        // only from inside a catch block; elsewhere the bare throw would terminate the process.
        throw;
    } catch (const ContainerRuntimeError& error) {
        text = error.description();
        replyError = error;
    } catch (const std::exception& error) {
        text = error.what();
        replyError = replyErrorFor(error);
    } catch (...) {
        text = "unknown error";
        replyError = ContainerRuntimeError(Code::unknown, text);
    }
    log.log(LogLevel::error, "route handler threw an error", {{"route", routeName}, {"error", text}});
    return errorReply(request, *replyError);
}

XPCServer::XPCServer(const std::string& identifier, Routes routes, ContainerLog::Logger log)
    : XPCServer(Transport::Listener::forService(identifier), std::move(routes), std::move(log)) {}

XPCServer::XPCServer(std::unique_ptr<Transport::Listener> listener, Routes routes, ContainerLog::Logger log)
    : shared_(std::make_shared<Shared>(Shared{std::move(routes), std::move(log)}))
    , listener_(std::move(listener)) {}

XPCServer::~XPCServer() {
    cancel();
}

RouteHandler XPCServer::route(std::function<XPCMessage(const XPCMessage&)> handler) {
    return [handler = std::move(handler)](const XPCMessage& request, XPCServerSession&, std::stop_token) {
        return handler(request);
    };
}

void XPCServer::listen() {
    auto connections = std::make_shared<ObjectStream>();
    {
        // Released before the wait below; holding it there would block a cancel() from another
        // thread, and listen() would not end.
        std::lock_guard lock(lock_);
        listener_->setEventHandler([connections](const Object& event) {
            if (event.type() == ObjectType::connection) {
                connections->yield(event);
            } else if (event.type() == ObjectType::error && connectionError(event)) {
                connections->finish();
            }
        });
        listener_->activate();
    }
    {
        TaskGroup tasks;
        while (auto event = connections->next()) {
            // The task copies shared_, so the routes and the log do not depend on the server
            // object while the connection is served.
            tasks.start([shared = shared_, connection = event->connectionValue()](std::stop_token listenerEnded) {
                shared->handleClientConnection(connection, listenerEnded);
            });
        }
        tasks.cancelAndWait();
    }
    cancel();
}

void XPCServer::cancel() {
    std::lock_guard lock(lock_);
    listener_->cancel();
}

} // namespace ContainerXPC
