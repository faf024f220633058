/*
 * Tests a client that sends requests to a named service and waits for replies, time-outs,
 * cancellation or connection errors. The service runs in the test process and answers nothing by
 * itself: a request sent from a background thread lands in an inbox, the test takes it out, and
 * then answers it, drops the connection or lets time pass. Time-outs run on a manual clock, so a
 * test must see the timer registered before it moves the clock forward.
 */
#include "ContainerXPC/XPCClient.h"
#include "ContainerXPC/ManualClock.h"
#include "ContainerXPC/Transport/Listener.h"
#include "ContainerXPC/TransportPeers.h"
#include "ContainerXPC/XPCClientSession.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <unistd.h>

namespace ContainerXPC {
namespace {

using namespace std::chrono_literals;
using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using Transport::Listener;
using Transport::test::Inbox;
using Transport::test::KeptPeers;

// The service listens and the client connects under this one name; the time-out messages in the
// table below spell it out again, so they must change together.
const std::string apiServer = "div.azeva.ririzurud.apiserver";

// A service that keeps every request it receives until the test answers it.
class HeldService {
public:
    explicit HeldService(const std::string& name)
        : listener_(Listener::forService(name)) {
        // The handler captures a copy of the inbox, and nextRequest() reads from the member, so
        // this relies on copies of an Inbox sharing one queue. The handler is set before
        // activate() so that no connection can arrive without one.
        listener_->setEventHandler(peers_.accepting([requests = requests_](auto&&) {
            return [requests](const Object& message) {
                // Anything that is not a dictionary, such as a connection error event, is left
                // out, so a test waiting for a request does not receive one of those instead.
                if (message.type() == ObjectType::dictionary) {
                    requests.put(message);
                }
            };
        }));
        listener_->activate();
    }
    ~HeldService() {
        // Cancelling comes first so that the listener stops taking connections before the kept
        // ones are released.
        listener_->cancel();
        peers_.clear();
    }
    HeldService(const HeldService&) = delete;
    HeldService& operator=(const HeldService&) = delete;

    Object nextRequest() const { return requests_.next(); }
    // Sends `reply` (made with XPCMessage(request).reply()) back on the request's connection.
    static void answer(const XPCMessage& reply) {
        // The request's connection is held weakly, so an answer must be sent while that connection
        // still exists.
        reply.underlying().replyTarget()->connection.lock()->send(reply.underlying());
    }
    static void answerEmpty(const Object& request) { answer(XPCMessage(request).reply()); }
    // Closes every client connection: their requests in flight are interrupted.
    void dropClients() const { peers_.clear(); }

private:
    Inbox requests_;
    KeptPeers peers_;
    std::unique_ptr<Listener> listener_;
};

// Points the service folder at the test's own folder for as long as it lives.
class ServiceFolder {
public:
    explicit ServiceFolder(const std::filesystem::path& folder) {
        ::setenv("PALLINOR_XPC_SERVICE_DIR", folder.c_str(), 1);
    }
    // Removes the variable altogether; a value it had before the test is not restored.
    ~ServiceFolder() { ::unsetenv("PALLINOR_XPC_SERVICE_DIR"); }
    // A copy's destructor would unset the variable while the original still needs it.
    ServiceFolder(const ServiceFolder&) = delete;
    ServiceFolder& operator=(const ServiceFolder&) = delete;
};

class XPCClientTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // Sends on a thread of its own because send() blocks until the test answers. The lambda holds
    // its own reference to the client. The future comes from std::async, so its destructor waits
    // for send() to return.
    std::future<XPCMessage> sendInBackground(const XPCMessage& request, XPCClient::Timeout timeout,
                                             std::stop_token stop = {}) {
        return std::async(std::launch::async,
                          [client = client, request, timeout, stop] { return client->send(request, timeout, stop); });
    }

    // The order of these members matters: the folder must be set before the service and client
    // look for it, and the clock must exist before the client that uses it. Destruction runs in
    // reverse, so the variable is unset last.
    ServiceFolder folder{tempPath()};
    ManualClock clock;
    HeldService service{apiServer};
    std::shared_ptr<XPCClient> client = std::make_shared<XPCClient>(apiServer, clock);
};

// get() rethrows here what send() threw on the background thread, and uses up the future, so call
// this once per send. An exception of another type passes through. If the send succeeds, the test
// is marked failed and a placeholder error lets it carry on.
ContainerRuntimeError failureOf(std::future<XPCMessage>& outcome) {
    try {
        outcome.get();
    } catch (const ContainerRuntimeError& error) {
        return error;
    }
    ADD_FAILURE() << "the send did not fail";
    return ContainerRuntimeError(Code::unknown, "");
}

// Waits 50 ms of real time, not of the manual clock, and leaves the result in the future.
bool isWaiting(const std::future<XPCMessage>& outcome) {
    return outcome.wait_for(50ms) == std::future_status::timeout;
}

struct TimeoutRow {
    std::string name;
    // Without a route the request is a bare dictionary, and the error message shows "nil" in its
    // place.
    std::optional<std::string> route;
    std::string message;
};

class XPCClientTimeoutTest : public XPCClientTest, public ::testing::WithParamInterface<TimeoutRow> {};

TEST_P(XPCClientTimeoutTest, FailsAfterTheRegistrationTimeoutAndDropsTheLateReply) {
    XPCMessage request = GetParam().route ? XPCMessage(*GetParam().route) : XPCMessage(Object::dictionary());
    auto outcome = sendInBackground(request, XPCClient::xpcRegistrationTimeout);
    const Object held = service.nextRequest();
    // The request can arrive before the sending thread has registered its timer. Advancing the
    // clock too early would start the time-out from the later time, and it would not fire when
    // expected.
    ASSERT_TRUE(clock.waitForTimers(1));
    clock.advance(59s);
    EXPECT_TRUE(isWaiting(outcome));
    // 59 s leaves the send waiting and 59 + 1 = 60 s ends it, so the registration time-out must
    // lie above 59 s and at most at 60 s.
    clock.advance(1s);
    const ContainerRuntimeError error = failureOf(outcome);
    EXPECT_EQ(error.code(), Code::internalError);
    EXPECT_EQ(error.message(), GetParam().message);

    HeldService::answerEmpty(held); // too late: dropped
    auto next = sendInBackground(XPCMessage("ping"), std::nullopt);
    XPCMessage answer = XPCMessage(service.nextRequest()).reply();
    // The late reply carries no marker, so finding one shows that this reply was matched to the
    // second request.
    answer.set("marker", true);
    HeldService::answer(answer);
    EXPECT_TRUE(next.get().boolean("marker")) << "the next request gets its own reply";
}

INSTANTIATE_TEST_SUITE_P(
    Table, XPCClientTimeoutTest,
    ::testing::Values(TimeoutRow{"container_create", "containerCreate",
                                 "XPC timeout for request to div.azeva.ririzurud.apiserver/containerCreate"},
                      TimeoutRow{"no_route", std::nullopt,
                                 "XPC timeout for request to div.azeva.ririzurud.apiserver/nil"}),
    pallinor::test::CaseName());

TEST_F(XPCClientTest, WithoutTimeoutWaitsForTheReplyHoweverLongAndWhateverStops) {
    std::stop_source stop;
    auto outcome = sendInBackground(XPCMessage("containerList"), std::nullopt, stop.get_token());
    const Object held = service.nextRequest();
    clock.advance(90s);
    // Without a time-out the stop token has no effect: the send still waits and later returns the
    // reply.
    stop.request_stop();
    EXPECT_EQ(clock.waitingTimers(), 0u);
    EXPECT_TRUE(isWaiting(outcome));
    XPCMessage reply = XPCMessage(held).reply();
    reply.set("containers", XPCMessage::Bytes{'[', ']'});
    HeldService::answer(reply);
    EXPECT_EQ(outcome.get().data("containers"), (XPCMessage::Bytes{'[', ']'}));
    // The service lives in the test process, so the peer's pid is our own.
    EXPECT_EQ(client->remotePid(), ::getpid());
}

TEST_F(XPCClientTest, ReplyJustBeforeTheTimeoutIsGivenAndTheTimerStops) {
    auto outcome = sendInBackground(XPCMessage("containerCreate"), XPCClient::xpcRegistrationTimeout);
    const Object held = service.nextRequest();
    ASSERT_TRUE(clock.waitForTimers(1));
    clock.advance(59s);
    HeldService::answerEmpty(held);
    EXPECT_NO_THROW(outcome.get());
    EXPECT_EQ(clock.waitingTimers(), 0u);
    // Brings the clock to 69 s, past the 60 s limit, with no timer left to fire.
    clock.advance(10s); // nothing fires
}

TEST_F(XPCClientTest, StopWhileATimeoutRunsCancelsTheWait) {
    std::stop_source stop;
    auto outcome = sendInBackground(XPCMessage("containerCreate"), XPCClient::xpcRegistrationTimeout, stop.get_token());
    service.nextRequest();
    ASSERT_TRUE(clock.waitForTimers(1));
    // The clock is never advanced here, so only the stop request can end the wait.
    stop.request_stop();
    const ContainerRuntimeError error = failureOf(outcome);
    EXPECT_EQ(error.code(), Code::cancelled);
    EXPECT_EQ(error.message(), "XPC request cancelled");
    EXPECT_EQ(clock.waitingTimers(), 0u) << "the time-out stops at once";
}

TEST_F(XPCClientTest, ErrorReplyFailsWithItsCodeWithOrWithoutTimeout) {
    // The default Timeout is empty and means no limit; the 10 s one cannot run out because the
    // clock stands still.
    for (const XPCClient::Timeout timeout : {XPCClient::Timeout(), XPCClient::Timeout(10s)}) {
        SCOPED_TRACE(timeout ? "with time-out" : "without time-out");
        auto outcome = sendInBackground(XPCMessage("containerDelete"), timeout);
        XPCMessage reply = XPCMessage(service.nextRequest()).reply();
        reply.set(ContainerRuntimeError(Code::notFound, "container web not found"));
        HeldService::answer(reply);
        const ContainerRuntimeError error = failureOf(outcome);
        EXPECT_EQ(error.code(), Code::notFound);
        EXPECT_EQ(error.message(), "container web not found");
    }
}

TEST_F(XPCClientTest, ConnectionFailuresAreInterrupted) {
    // The service goes away with a request in flight.
    auto inFlight = sendInBackground(XPCMessage("containerList"), std::nullopt);
    // Waits until the request has arrived, so that it really is in flight when the connection is
    // dropped.
    service.nextRequest();
    service.dropClients();
    ContainerRuntimeError error = failureOf(inFlight);
    EXPECT_EQ(error.code(), Code::interrupted);
    EXPECT_EQ(error.message(), "XPC connection error: Connection interrupted");

    // A closed client.
    client->close();
    auto closed = sendInBackground(XPCMessage("containerList"), std::nullopt);
    error = failureOf(closed);
    EXPECT_EQ(error.code(), Code::interrupted);
    EXPECT_EQ(error.message(), "XPC connection error: Connection invalid");

    // A service nobody provides.
    auto nobody = std::make_shared<XPCClient>("div.azeva.ririzurud.nobody", clock);
    try {
        // Called directly on the test thread, since the failure needs no answer from the test.
        // Only the prefix of the message is checked.
        nobody->send(XPCMessage("ping"));
        ADD_FAILURE() << "no failure";
    } catch (const ContainerRuntimeError& missing) {
        EXPECT_EQ(missing.code(), Code::interrupted);
        EXPECT_TRUE(std::string(missing.message()).starts_with("XPC connection error: "));
    }
}

TEST_F(XPCClientTest, MessageThatCannotTravelIsAnInvalidArgument) {
    XPCMessage request("containerList");
    // A connection error object is not data that can be sent, so send() fails with no reply from
    // the service.
    request.set("bad", Object::connectionInvalid());
    try {
        client->send(request);
        ADD_FAILURE() << "no failure";
    } catch (const ContainerRuntimeError& error) {
        EXPECT_EQ(error.code(), Code::invalidArgument);
    }
}

TEST_F(XPCClientTest, SendAsyncCompletesWithTheReply) {
    Inbox done;
    client->sendAsync(XPCMessage("ping"), 5s,
                      [done](XPCResult result) { done.put(result.error ? Object() : result.reply->underlying()); });
    HeldService::answerEmpty(service.nextRequest());
    EXPECT_EQ(done.next().type(), ObjectType::dictionary);
}

TEST_F(XPCClientTest, SessionHandlersRunInOrderOnEveryErrorEvent) {
    auto session = client->openSession();
    Inbox runs;
    session->onDisconnect([runs] { runs.put(Object::int64(1)); });
    session->onDisconnect([runs] { runs.put(Object::int64(2)); });
    auto first = std::async(std::launch::async, [session] { return session->send(XPCMessage("ping")); });
    service.nextRequest();
    service.dropClients(); // interrupted
    EXPECT_THROW(first.get(), ContainerRuntimeError);
    std::vector<std::int64_t> order;
    // Takes both runs of the first event before close() raises the second, so the expected order
    // is 1, 2 for the interruption and 1, 2 again for the close. The handlers stay registered
    // after they have run.
    for (int i = 0; i < 2; ++i) {
        order.push_back(runs.next().int64Value());
    }
    session->close(); // invalid
    for (int i = 0; i < 2; ++i) {
        order.push_back(runs.next().int64Value());
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 2, 1, 2}));
}

} // namespace
} // namespace ContainerXPC
