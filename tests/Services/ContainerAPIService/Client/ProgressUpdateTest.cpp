/*
 * Sends progress batches through real connections inside one process and compares what comes out
 * as text. The fixture's client puts an endpoint into a request; a service made from that request,
 * or a raw connection to the endpoint, sends messages to it, and the client turns them back into
 * batches for a handler that stores them in an inbox. Taking a batch from the inbox is also how
 * the tests learn that a message has arrived, so later steps can rely on it. The last cases need
 * no connection: they check the adapter for runtime events and the text of the message keys.
 */
#include "ContainerXPC/Transport/Connection.h"
#include "ContainerXPC/TransportPeers.h"
#include "Services/ContainerAPIService/Client/CofferlyProgressAdapter.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateClient.h"
#include "Services/ContainerAPIService/Client/ProgressUpdateService.h"
#include "Services/ContainerAPIService/Client/XPCKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace ContainerAPIClient {
namespace {

using namespace std::chrono_literals;
using ContainerXPC::Object;
using ContainerXPC::XPCMessage;
using ContainerXPC::Transport::Connection;
using ContainerXPC::Transport::test::Inbox;
using TerminalProgress::ProgressUpdateEvent;
using Batch = std::vector<ProgressUpdateEvent>;
using Kind = ProgressUpdateEvent::Kind;

// A batch as text, so a mismatch reads as the events: "setDescription:Pulling addItems:5".
std::string describe(const Batch& batch) {
    std::string text;
    for (const auto& event : batch) {
        // The kind is written as its enum number, and a space goes before every event but the
        // first. An empty batch gives an empty string, which is what the tests compare with "".
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(event.kind)) + ":" +
                (ProgressUpdateEvent::carriesText(event.kind) ? event.text : std::to_string(event.value));
    }
    return text;
}

// Collects the batches the progress handler receives, as their descriptions.
class Batches {
public:
    TerminalProgress::ProgressUpdateHandler handler() const {
        // The closure holds its own copy of inbox_, so next() sees these batches only because
        // copies of an Inbox share one queue.
        return [inbox = inbox_](Batch batch) {
            inbox.put(Object::string(describe(batch)));
        };
    }
    std::string next() const { return inbox_.next().stringValue(); }
    std::size_t count() const { return inbox_.count(); }

private:
    Inbox inbox_;
};

std::string key(XPCKeys name) {
    return std::string(keyName(name));
}

class ProgressUpdateTest : public ::testing::Test {
protected:
    Batches batches;
    XPCMessage request{"installKernel"};
    // Has to stay below the other two: its constructor takes a handler from batches and puts the
    // endpoint into request, and members are initialised in the order they are declared.
    ProgressUpdateClient progress{batches.handler(), request};

    // A raw connection to the request's endpoint, as a service of another make would send on.
    std::shared_ptr<Connection> rawPeer(Inbox events = {}) {
        auto connection = Connection::toEndpoint(request.endpoint(key(XPCKeys::progressUpdateEndpoint)));
        // Set before activate(), so that no event can arrive while there is no handler for it.
        connection->setEventHandler(events.handler());
        connection->activate();
        return connection;
    }
};

TEST_F(ProgressUpdateTest, MessageBecomesTheBatchInFixedOrderWithoutZeros) {
    auto peer = rawPeer();
    // The keys are set with the description last, yet it is expected first: the order comes from
    // the reader, not from the message. Zero counts are dropped, while -1 is kept.
    Object message = Object::dictionary();
    message.set(key(XPCKeys::progressUpdateAddItems), Object::int64(5));
    message.set(key(XPCKeys::progressUpdateSetItems), Object::int64(0));
    message.set(key(XPCKeys::progressUpdateSetTotalSize), Object::int64(-1));
    message.set(key(XPCKeys::progressUpdateSetDescription), Object::string("Pulling"));
    message.set(key(XPCKeys::progressUpdateSetItemsName), Object::int64(3)); // wrong type: absent
    peer->send(message);
    EXPECT_EQ(batches.next(), describe({ProgressUpdateEvent::setDescription("Pulling"),
                                        ProgressUpdateEvent::addItems(5), ProgressUpdateEvent::setTotalSize(-1)}));
    peer->send(Object::dictionary());
    EXPECT_EQ(batches.next(), "") << "a message without known keys is an empty batch";
}

TEST_F(ProgressUpdateTest, ServiceSendsTheLastValuePerKeyAndSkipsCustom) {
    auto service = ProgressUpdateService::fromMessage(request);
    ASSERT_TRUE(service);
    // A message has one value per key, so the second addItems replaces the first: 2 arrives, not
    // the sum 3.
    service->handler({ProgressUpdateEvent::addItems(1), ProgressUpdateEvent::custom("x"),
                      ProgressUpdateEvent::addItems(2), ProgressUpdateEvent::setSubDescription("layer")});
    EXPECT_EQ(batches.next(),
              describe({ProgressUpdateEvent::setSubDescription("layer"), ProgressUpdateEvent::addItems(2)}));
    // With its only event skipped the batch is still sent, and the handler is called with an empty
    // one.
    service->handler({ProgressUpdateEvent::custom("only")});
    EXPECT_EQ(batches.next(), "");
}

TEST_F(ProgressUpdateTest, EveryCaseButCustomTravels) {
    Batch all;
    // Relies on the kinds being numbered from 0 without gaps and on custom being the last. Counts
    // are kind + 1 because a zero would be dropped on the way. As the batches must match in order
    // too, the fixed order is that of the enum.
    for (int kind = 0; kind <= static_cast<int>(Kind::custom); ++kind) {
        const auto event = static_cast<Kind>(kind);
        all.push_back(ProgressUpdateEvent::carriesText(event) ? ProgressUpdateEvent{event, "t" + std::to_string(kind)}
                                                              : ProgressUpdateEvent::count(event, kind + 1));
    }
    ProgressUpdateService::fromMessage(request)->handler(all);
    all.pop_back(); // custom
    EXPECT_EQ(batches.next(), describe(all));
}

TEST_F(ProgressUpdateTest, NothingArrivesFromAnyPeerAfterFinish) {
    Inbox firstEvents;
    Inbox secondEvents;
    auto first = rawPeer(firstEvents);
    auto second = rawPeer(secondEvents);
    Object message = Object::dictionary();
    message.set(key(XPCKeys::progressUpdateAddItems), Object::int64(1));
    first->send(message);
    second->send(message);
    // Both batches are taken before finish(), which proves that the listener had accepted both
    // peers; otherwise the closing of a peer it had never met would be tested.
    batches.next();
    batches.next();
    progress.finish();
    progress.finish(); // a second call does nothing
    // Both peers were kept and are closed with the listener, not only the last one.
    EXPECT_TRUE(firstEvents.next() == Object::connectionInvalid());
    EXPECT_TRUE(secondEvents.next() == Object::connectionInvalid());
    first->send(message);
    second->send(message);
    ProgressUpdateService::fromMessage(request)->handler({ProgressUpdateEvent::addItems(1)});
    std::this_thread::sleep_for(50ms); // absence has no event to wait on
    // The two batches taken above are still counted, so 2 means that neither the old connections
    // nor the new service got a third one through.
    EXPECT_EQ(batches.count(), 2u);
}

// Linux keeps one entry per live thread in /proc/self/task, so the number of entries is the number
// of threads.
std::size_t threadCount() {
    namespace fs = std::filesystem;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(ProgressUpdateTest, TenThousandBatchesUseNoMoreThreadsThanThePool) {
    auto service = ProgressUpdateService::fromMessage(request);
    service->handler({ProgressUpdateEvent::addItems(1)});
    batches.next(); // the reactor and its pool are running
    const std::size_t before = threadCount();
    auto most = std::make_shared<std::atomic<std::size_t>>(before);
    auto received = std::make_shared<std::atomic<int>>(0);
    XPCMessage counted("pullImage");
    ProgressUpdateClient counting(
        [most, received](Batch) {
            // Sampled on every 500th batch, 20 times in all, from inside the handler and so while
            // batches are still being delivered.
            if (++*received % 500 == 0) {
                *most = std::max(most->load(), threadCount());
            }
        },
        counted);
    auto sender = ProgressUpdateService::fromMessage(counted);
    for (int i = 0; i < 10'000; ++i) {
        sender->handler({ProgressUpdateEvent::addSize(4096)});
    }
    // Gives up after 60,000 sleeps of a millisecond, at least a minute, so a lost batch fails the
    // count below instead of hanging the test.
    for (int i = 0; i < 60'000 && *received < 10'000; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(received->load(), 10'000);
    EXPECT_LE(most->load(), before);
}

TEST(ProgressUpdateServiceTest, RequestWithoutEndpointGivesNone) {
    EXPECT_FALSE(ProgressUpdateService::fromMessage(XPCMessage("installKernel")));
}

TEST(CofferlyProgressAdapterTest, MapsRuntimeIncrementsInOrder) {
    // No handler in gives no handler out, so a caller can still tell that nobody wants progress.
    EXPECT_FALSE(CofferlyProgressAdapter::handler(nullptr));
    Batch seen;
    auto adapted = CofferlyProgressAdapter::handler([&seen](Batch batch) { seen = std::move(batch); });
    ASSERT_TRUE(adapted);
    using Cofferly::RuntimeProgressEvent;
    adapted({RuntimeProgressEvent::addSize(4096), RuntimeProgressEvent::addItems(1),
             RuntimeProgressEvent::addTotalItems(2), RuntimeProgressEvent::addTotalSize(3)});
    EXPECT_EQ(describe(seen), describe({ProgressUpdateEvent::addSize(4096), ProgressUpdateEvent::addItems(1),
                                        ProgressUpdateEvent::addTotalItems(2), ProgressUpdateEvent::addTotalSize(3)}));
}

TEST(XPCKeysTest, TextIsTheCaseNameExactly) {
    EXPECT_EQ(keyName(XPCKeys::progressUpdateSetTotalSize), "progressUpdateSetTotalSize");
    EXPECT_EQ(xpcKeyFromName("progressUpdateEndpoint"), XPCKeys::progressUpdateEndpoint);
    EXPECT_FALSE(xpcKeyFromName("progressupdateendpoint"));
    // Covers the numbers up to progressUpdateSetTotalSize; a key declared after it would not be
    // checked until this bound is moved.
    for (int index = 0; index <= static_cast<int>(XPCKeys::progressUpdateSetTotalSize); ++index) {
        const auto name = static_cast<XPCKeys>(index);
        EXPECT_EQ(xpcKeyFromName(keyName(name)), name);
    }
}

} // namespace
} // namespace ContainerAPIClient
