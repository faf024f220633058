// The coordinator through its forwarding handlers: what each stage's handler passes on as tasks start and the
// coordinator finishes, and the promise that holds under threads: a batch checked after finish() returned is
// never delivered.
#include "TerminalProgress/ProgressTaskCoordinator.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace TerminalProgress {
namespace {

// Records what reached it as "kind:payload" words, batch by batch.
struct Recorder {
    // Shared so that the handler, which may outlive or be copied away from the recorder, fills the
    // same list the test reads.
    std::shared_ptr<std::vector<std::vector<std::string>>> batches =
        std::make_shared<std::vector<std::vector<std::string>>>();

    ProgressUpdateHandler handler() const {
        return [batches = batches](const std::vector<ProgressUpdateEvent>& batch) {
            std::vector<std::string> words;
            for (const ProgressUpdateEvent& event : batch) {
                // The kind is written as its enumerator's number, so reordering the event kinds
                // changes the expected words.
                words.push_back(
                    std::to_string(static_cast<int>(event.kind)) + ":" +
                    (ProgressUpdateEvent::carriesText(event.kind) ? event.text : std::to_string(event.value)));
            }
            batches->push_back(std::move(words));
        };
    }
};

// Mixes a text event, a negative number and a custom event, so that a change to a payload, its
// sign or the order would show up.
const std::vector<ProgressUpdateEvent> sample{ProgressUpdateEvent::setDescription("Fetching"),
                                              ProgressUpdateEvent::addSize(-5), ProgressUpdateEvent::custom("x")};
const std::vector<std::string> sampleWords{"0:Fetching", "11:-5", "15:x"};

// One stage of the coordinator's life and which of the two handlers should still forward in it.
struct StageRow {
    std::string name;
    // What happens after the first task's handler was made, before both handlers get a batch.
    void (*then)(ProgressTaskCoordinator&, std::optional<ProgressTask>& second);
    bool firstForwards;
    // Checked only when the stage started a second task.
    bool secondForwards;
};

// Found by GoogleTest through its name, so a failing row is printed as its name and not as raw
// bytes.
void PrintTo(const StageRow& row, std::ostream* out) {
    *out << row.name;
}

class ProgressStageTest : public ::testing::TestWithParam<StageRow> {};

// The first handler is made before the stage's action and the second after it, then both receive
// the same three batches. What counts is the state when a batch is sent, not when its handler was
// made.
TEST_P(ProgressStageTest, OnlyTheCurrentTasksHandlerForwardsItsBatchesUnchangedAndInOrder) {
    auto coordinator = ProgressTaskCoordinator::make();
    const ProgressTask first = coordinator->startTask();
    Recorder firstSeen;
    Recorder secondSeen;
    const ProgressUpdateHandler firstHandler = ProgressTaskCoordinator::handler(first, firstSeen.handler());
    std::optional<ProgressTask> second;
    GetParam().then(*coordinator, second);
    // Stays an empty function when no second task exists. Calling that would throw
    // std::bad_function_call, so the loop tests each handler first.
    const ProgressUpdateHandler secondHandler =
        second ? ProgressTaskCoordinator::handler(*second, secondSeen.handler()) : ProgressUpdateHandler();

    for (const ProgressUpdateHandler* handler : {&firstHandler, &secondHandler}) {
        if (*handler) {
            (*handler)(sample);
            (*handler)({});
            (*handler)({ProgressUpdateEvent::setTotalTasks(2)});
        }
    }
    // The empty batch is expected too: a current handler passes it on and does not swallow it.
    const std::vector<std::vector<std::string>> forwarded{sampleWords, {}, {"6:2"}};
    EXPECT_EQ(*firstSeen.batches, GetParam().firstForwards ? forwarded : std::vector<std::vector<std::string>>());
    EXPECT_EQ(first.isCurrent(), GetParam().firstForwards);
    if (second) {
        EXPECT_EQ(*secondSeen.batches, GetParam().secondForwards ? forwarded : std::vector<std::vector<std::string>>());
        EXPECT_EQ(second->isCurrent(), GetParam().secondForwards);
    }
}

const StageRow stageRows[] = {
    {"no_other_task", [](ProgressTaskCoordinator&, std::optional<ProgressTask>&) {}, true, false},
    {"a_second_task_silences_the_first",
     [](ProgressTaskCoordinator& coordinator, std::optional<ProgressTask>& second) {
         second = coordinator.startTask();
     },
     false, true},
    {"finish_silences_both",
     [](ProgressTaskCoordinator& coordinator, std::optional<ProgressTask>& second) {
         second = coordinator.startTask();
         coordinator.finish();
     },
     false, false},
    {"a_task_written_back_is_current_again",
     [](ProgressTaskCoordinator& coordinator, std::optional<ProgressTask>& second) {
         // Must be read before the second task starts, since afterwards the current task would be
         // that second one.
         const std::optional<ProgressTask> first = coordinator.currentTask();
         second = coordinator.startTask();
         // Writing the first task back revives the handler made earlier and silences the second,
         // although the second is newer.
         coordinator.setCurrentTask(first);
     },
     true, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgressStageTest, ::testing::ValuesIn(stageRows), pallinor::test::CaseName());

TEST(ProgressTaskTest, TasksAreEqualByIdAloneAndAnEmptyReportGivesAnEmptyHandler) {
    auto coordinator = ProgressTaskCoordinator::make();
    const ProgressTask first = coordinator->startTask();
    const ProgressTask second = coordinator->startTask();
    EXPECT_NE(first, second);
    // A copy keeps the id and so remains equal to its source.
    const ProgressTask copy = first;
    EXPECT_EQ(copy, first);
    EXPECT_EQ(coordinator->currentTask(), second);
    // With nobody to report to, the result is itself empty, and a caller can test for that before
    // doing any work.
    EXPECT_FALSE(ProgressTaskCoordinator::handler(second, {}));
}

TEST(ProgressTaskTest, HandlersKeepTheirCoordinatorAlive) {
    Recorder seen;
    ProgressUpdateHandler handler;
    {
        auto coordinator = ProgressTaskCoordinator::make();
        // The local coordinator pointer goes away at the end of this block, leaving only what the
        // handler itself holds.
        handler = ProgressTaskCoordinator::handler(coordinator->startTask(), seen.handler());
    }
    handler(sample);
    // The batch arrives only if the coordinator still exists and still regards the task as
    // current.
    EXPECT_EQ(seen.batches->size(), 1U);
}

// Eight threads forward through the handler of the newest task while another thread starts tasks, then finishes.
// A batch sent after finish() returned carries a stamp; none such may arrive. The senders run until told to stop, so
// the test waits for a delivery before finishing and for late sends after it, however the threads are scheduled.
TEST(ProgressTaskTest, NoBatchCheckedAfterFinishIsDelivered) {
    auto coordinator = ProgressTaskCoordinator::make();
    std::atomic<bool> finished = false;
    std::atomic<bool> stop = false;
    std::atomic<int> lateSends = 0;
    std::atomic<int> lateDeliveries = 0;
    std::atomic<int> deliveries = 0;
    // Guards newest, because a std::function must not be copied by one thread while another
    // assigns it.
    std::mutex newestMutex;
    ProgressUpdateHandler newest;
    // A value of 1 is the late stamp. front() relies on each sender passing exactly one event.
    const ProgressUpdateHandler count = [&](const std::vector<ProgressUpdateEvent>& batch) {
        deliveries.fetch_add(1);
        if (batch.front().value == 1) {
            lateDeliveries.fetch_add(1);
        }
    };
    const auto publish = [&] {
        std::lock_guard lock(newestMutex);
        newest = ProgressTaskCoordinator::handler(coordinator->startTask(), count);
    };
    // Has no time limit, so a counter that never rises leaves the test hanging here.
    const auto waitFor = [](const std::atomic<int>& counter, int least) {
        while (counter.load() < least) {
            std::this_thread::yield();
        }
    };
    publish();
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < 8; ++sender) {
        senders.emplace_back([&] {
            while (!stop.load()) {
                ProgressUpdateHandler handler;
                {
                    std::lock_guard lock(newestMutex);
                    // Copied under the lock but called outside it, so senders run in parallel and
                    // may hold a handler whose task has just been replaced; such batches are
                    // simply dropped.
                    handler = newest;
                }
                // Has to be read before sending: true then proves that finish() had returned
                // before the handler was entered.
                const bool late = finished.load();
                handler({ProgressUpdateEvent::setItems(late ? 1 : 0)});
                if (late) {
                    // Counted after the call returns, so any delivery that call caused has already
                    // been counted as well.
                    lateSends.fetch_add(1);
                }
            }
        });
    }
    // Replaces the current task 200 times under the running senders, so checks and task changes
    // overlap.
    for (int round = 0; round < 200; ++round) {
        publish();
        std::this_thread::yield();
    }
    // The last published task is still current, so deliveries can continue. Without this wait, a
    // coordinator that dropped everything would pass too.
    waitFor(deliveries, 1);
    coordinator->finish();
    // Set only after finish() has returned. Set earlier, it would stamp batches as late that may
    // still be delivered.
    finished = true;
    waitFor(lateSends, 8000);
    // Must come before the clear: destroying a jthread joins it, and the senders watch this flag,
    // not the thread's own stop token, so the join would otherwise never end.
    stop = true;
    senders.clear();
    // All senders are joined by now, so the count is final.
    EXPECT_EQ(lateDeliveries.load(), 0);
}

// The shape an adapter of another package's events takes.
struct TextAdapter {
    using Event = std::string;
    static std::function<void(std::vector<std::string>)> handler(const ProgressUpdateHandler& from) {
        // Passes emptiness on, matching the coordinator's own handler for an empty report.
        if (!from) {
            return {};
        }
        // Captures a copy of the target, so the adapter does not depend on the caller's variable.
        return [from](std::vector<std::string> texts) {
            std::vector<ProgressUpdateEvent> batch;
            for (const std::string& text : texts) {
                batch.push_back(ProgressUpdateEvent::custom(text));
            }
            // The texts go on as one batch in their original order, not as one call per text.
            from(batch);
        };
    }
};
static_assert(ProgressAdapter<TextAdapter>);
// Recorder also has a handler function, but it takes no target and the type names no Event, so the
// name alone does not satisfy the concept.
static_assert(!ProgressAdapter<Recorder>);

} // namespace
} // namespace TerminalProgress
