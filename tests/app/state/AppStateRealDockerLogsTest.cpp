// Following a real container's log through the docker command line: its lines are appended as they come, and
// closing the panel, stopping the state or deleting it leaves no `docker logs -f` child behind (read from /proc,
// so a killed but unreaped child counts too).
#include "RealDockerStateTest.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pallinor::test {
namespace {

using ::testing::StartsWith;

// The children of this process whose command is the docker command line, running or not yet reaped.
int dockerChildren() {
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) {
            continue;
        }
        // pid (comm) state ppid ...: the command may hold spaces, so read from its closing parenthesis.
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char processState = 0;
        long parent = 0;
        rest >> processState >> parent;
        if (parent == ::getpid() && stat.substr(open + 1, close - open - 1) == "docker") {
            ++found;
        }
    }
    return found;
}

struct RealFollowEndRow {
    std::string name;
    void (*end)(std::unique_ptr<AppState>&);
};

void PrintTo(const RealFollowEndRow& row, std::ostream* out) {
    *out << row.name;
}

class AppStateRealDockerLogsTest : public RealDockerStateTest, public ::testing::WithParamInterface<RealFollowEndRow> {
protected:
    void SetUp() override {
        RealDockerStateTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        defaults->setBool("containerEnabled", false);
        state = makeState();
        follows = state->followTaskCounter();
    }

    void TearDown() override {
        state.reset();
        RealDockerStateTest::TearDown();
    }

    std::unique_ptr<AppState> state;
    // Kept apart from the state, so that its follows can be waited for after it went.
    std::shared_ptr<BackgroundTasks::Counter> follows;
    std::string appended;
};

TEST_P(AppStateRealDockerLogsTest, AFollowAppendsTheContainersLinesAndEndingItLeavesNoDockerChild) {
    const ContainerRow ticker = startContainer("ticker", {"sh", "-c", "while true; do echo tick; sleep 0.2; done"});
    QObject::connect(state.get(), &AppState::logsOutputAppended, [this](std::string_view chunk) { appended += chunk; });
    state->setDockerContainers({ticker});
    state->setFollowLogs(true);
    state->showLogs(ticker.id);
    drain(*state);
    ASSERT_TRUE(waitUntil([this] { return state->logsOutput().size() >= std::string("tick\ntick\ntick\n").size(); }))
        << state->logsOutput();
    EXPECT_THAT(state->logsOutput(), StartsWith("tick\ntick\ntick\n"));
    EXPECT_EQ(appended, state->logsOutput());
    EXPECT_EQ(dockerChildren(), 1);

    GetParam().end(state);
    EXPECT_TRUE(waitUntil([] { return dockerChildren() == 0; }));
    EXPECT_TRUE(BackgroundTasks::drain(follows));
    if (state) {
        const std::string text = state->logsOutput();
        waitUntil([] { return false; }, std::chrono::milliseconds(600));
        EXPECT_EQ(state->logsOutput(), text);
    }
}

const RealFollowEndRow realFollowEndRows[] = {
    {"closeLogs",
     [](std::unique_ptr<AppState>& state) {
         state->closeLogs();
     }},
    {"stop",
     [](std::unique_ptr<AppState>& state) {
         state->stop();
     }},
    {"deleting_the_state",
     [](std::unique_ptr<AppState>& state) {
         state.reset();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, AppStateRealDockerLogsTest, ::testing::ValuesIn(realFollowEndRows), CaseName());

} // namespace
} // namespace pallinor::test
