// The services backend's logs against the fake services out of process, over the real log files they hand
// over: which descriptor is read, the whole log, following what the test appends, decoding across reads, the
// end of a follower whose consumer goes, and no descriptor left open. Containers and machines alike.
#include "app/container/ContainerAPIBackend.h"
#include "support/CaseName.h"
#include "support/OpenDescriptors.h"
#include "support/services/FakeContainerServicesTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace pallinor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The next chunk, or none at the end; a chunk that does not come within 10 s fails the test instead of
// hanging it (and ends the stream).
std::optional<std::string> nextChunk(ChunkStream& stream) {
    std::stop_source expiry;
    std::jthread timer([&expiry](std::stop_token done) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, done, 10s, [] { return false; });
        if (!done.stop_requested()) {
            expiry.request_stop();
        }
    });
    std::optional<std::string> chunk = stream.next(expiry.get_token());
    if (expiry.stop_requested()) {
        ADD_FAILURE() << "no chunk within 10 s";
    }
    return chunk;
}

void append(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

using test::descriptorsOn;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// Polls until the condition holds or the deadline passes; whether it held.
bool holdsWithin(std::chrono::milliseconds deadline, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One log owner, a container or a machine, and how the backend reaches its logs.
struct LogOwner {
    std::string name;
    std::function<std::string(ContainerBackend&, bool)> fetch;
    std::function<ChunkStream(ContainerBackend&, bool, bool)> stream;
    // The files the fake hands over, inside its state folder: the output log, the boot log.
    std::function<fs::path(const fs::path&, bool)> file;
    // Sets the log texts (or, with a count of 1, hands over the output log alone).
    std::function<void(Json&, const std::string&, const std::string&, int)> setUp;
};

void PrintTo(const LogOwner& owner, std::ostream* out) {
    *out << owner.name;
}

const std::vector<LogOwner> owners = {
    {"container", [](ContainerBackend& backend, bool boot) { return backend.fetchContainerLogs("web", boot); },
     [](ContainerBackend& backend, bool boot, bool follow) { return backend.streamContainerLogs("web", boot, follow); },
     [](const fs::path& state, bool boot) { return state / "logs" / "web" / (boot ? "boot.log" : "output.log"); },
     [](Json& model, const std::string& output, const std::string& boot, int count) {
         Json& web = model["containers"][0];
         web["outputLog"] = output;
         web["bootLog"] = boot;
         web["logCount"] = count;
     }},
    {"machine", [](ContainerBackend& backend, bool boot) { return backend.fetchMachineLogs("dev", boot); },
     [](ContainerBackend& backend, bool boot, bool follow) { return backend.streamMachineLogs("dev", boot, follow); },
     [](const fs::path& state, bool boot) { return state / "machines" / "dev" / (boot ? "vminitd.log" : "stdio.log"); },
     [](Json& model, const std::string& output, const std::string& boot, int count) {
         model["machines"] = Json::array(
             {{{"id", "dev"}, {"status", "running"}, {"stdioLog", output}, {"bootLog", boot}, {"logCount", count}}});
     }},
};

class ContainerAPIBackendLogsTest : public test::FakeContainerServicesTest,
                                    public ::testing::WithParamInterface<LogOwner> {
protected:
    void SetUp() override {
        FakeContainerServicesTest::SetUp();
        useFixture("containers");
        logs("web output\n", "web boot\n");
        startDaemon({"api", "machine"});
    }

    void logs(const std::string& output, const std::string& boot, int count = 2) const {
        changeState([&](Json& model) { GetParam().setUp(model, output, boot, count); });
    }
    std::string fetch(bool boot) { return GetParam().fetch(backend, boot); }
    ChunkStream stream(bool boot, bool follow) { return GetParam().stream(backend, boot, follow); }
    fs::path file(bool boot) const { return GetParam().file(stateDirectory(), boot); }

    ContainerAPIBackend backend;
};

TEST_P(ContainerAPIBackendLogsTest, BootPicksTheSecondDescriptor) {
    EXPECT_EQ(fetch(false), "web output\n");
    EXPECT_EQ(fetch(true), "web boot\n");
    EXPECT_EQ(stream(true, false).collect(), "web boot\n");
    ChunkStream output = stream(false, false);
    EXPECT_EQ(nextChunk(output), "web output\n");
    EXPECT_EQ(nextChunk(output), std::nullopt);
}

// Both clients want the pair: a service that hands over the output log alone gives no log at all.
TEST_P(ContainerAPIBackendLogsTest, ASingleDescriptorIsNoPair) {
    logs("only output\n", "", 1);
    for (const bool boot : {false, true}) {
        try {
            fetch(boot);
            ADD_FAILURE() << "read a log";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("no log fds returned"), std::string::npos) << error.what();
        }
    }
}

TEST_P(ContainerAPIBackendLogsTest, AnEmptyLogIsEmpty) {
    logs("", "");
    EXPECT_EQ(fetch(false), "");
    ChunkStream empty = stream(false, false);
    EXPECT_EQ(nextChunk(empty), std::nullopt) << "no chunk at all";
}

TEST_P(ContainerAPIBackendLogsTest, FollowingYieldsTheLogThenEachAppendedPiece) {
    ChunkStream followed = stream(false, true);
    EXPECT_EQ(nextChunk(followed), "web output\n");
    append(file(false), "second\n");
    EXPECT_EQ(nextChunk(followed), "second\n");
    append(file(false), "third\n");
    EXPECT_EQ(nextChunk(followed), "third\n");
    // "é" split over two writes arrives whole; a byte that is no UTF-8 as U+FFFD.
    append(file(false), "caf\xC3");
    append(file(false), "\xA9!");
    std::string text;
    while (text.size() < 6) {
        text += nextChunk(followed).value_or("(end)");
    }
    EXPECT_EQ(text, "caf\xC3\xA9!");
    append(file(false), "x\xFFy");
    EXPECT_EQ(nextChunk(followed), "x\xEF\xBF\xBDy");
    EXPECT_EQ(fetch(false), "web output\nsecond\nthird\ncaf\xC3\xA9!x\xEF\xBF\xBDy");
}

TEST_P(ContainerAPIBackendLogsTest, ALargeAppendArrivesWholeInChunksOfOneReadBufferEach) {
    std::optional<ChunkStream> followed = stream(false, true);
    EXPECT_EQ(nextChunk(*followed), "web output\n");
    // Several chunks' worth in one write, read at once; an "é" straddles the first 64 KiB boundary of the append.
    std::string large(64 * 1024 - 1, 'a');
    large += "\xC3\xA9";
    large += std::string(5 * 64 * 1024, 'b');
    append(file(false), large);
    std::string text;
    while (text.size() < large.size()) {
        const std::optional<std::string> chunk = nextChunk(*followed);
        ASSERT_TRUE(chunk);
        EXPECT_LE(chunk->size(), 64u * 1024u + 3u) << "one read's buffer and a character held back from the last";
        text += *chunk;
    }
    EXPECT_EQ(text, large);
    // A small append after it still arrives; dropping the consumer then ends the follower at once.
    append(file(false), "after\n");
    EXPECT_EQ(nextChunk(*followed), "after\n");
    append(file(false), large);
    followed.reset();
    EXPECT_TRUE(holdsWithin(100ms, [&] { return descriptorsOn(file(false)) == 0; }))
        << "the follower still holds the log";
}

TEST_P(ContainerAPIBackendLogsTest, DroppingTheConsumerEndsTheFollowerAtOnce) {
    std::optional<ChunkStream> followed = stream(false, true);
    EXPECT_EQ(nextChunk(*followed), "web output\n");
    ASSERT_EQ(descriptorsOn(file(false)), 1u) << "the follower holds the log";
    followed.reset();
    EXPECT_TRUE(holdsWithin(100ms, [&] { return descriptorsOn(file(false)) == 0; }))
        << "the follower still holds the log";
}

TEST_P(ContainerAPIBackendLogsTest, ManyFetchesAndDroppedFollowsLeakNoDescriptor) {
    fetch(false); // the message layer's reactor starts with the first connection and stays
    const std::size_t before = openDescriptors();
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(fetch(round % 2 == 1), round % 2 == 1 ? "web boot\n" : "web output\n");
        ChunkStream followed = stream(false, true);
        ASSERT_TRUE(nextChunk(followed));
    }
    // Connections are closed on the reactor's thread and followers end on their own: wait for both.
    EXPECT_TRUE(holdsWithin(10s, [&] { return openDescriptors() <= before; }))
        << openDescriptors() << " descriptors open, " << before << " before";
}

INSTANTIATE_TEST_SUITE_P(Owners, ContainerAPIBackendLogsTest, ::testing::ValuesIn(owners), test::CaseName());

} // namespace
} // namespace pallinor
