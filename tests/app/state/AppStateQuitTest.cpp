// Quitting while user commands run without end: the state ends every job, leaves no child behind and goes
// quickly; and the commands that run without end never hold back a refresh.
#include "FakeContainerStateTest.h"
#include "RealDockerStateTest.h"

#include "app/state/BackgroundTasks.h"
#include "app/state/WorkerPool.h"
#include "support/FakeAWSCommand.h"
#include "support/FakeContainer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

using Clock = std::chrono::steady_clock;

// A process as /proc shows it; the start time keeps a recycled id from passing for it.
struct ProcessIdentity {
    pid_t pid = 0;
    std::string startTime;
    // The defaulted comparison orders by id and then by start time, which is what std::set and the
    // set_difference below rely on.
    friend auto operator<=>(const ProcessIdentity&, const ProcessIdentity&) = default;
};

// A file that cannot be opened gives an empty string, which the callers take as a process that has
// gone. Binary mode and the stream buffer iterator keep white space and the NUL bytes of cmdline.
std::string procText(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Field 22 of /proc/<pid>/stat; nothing once the process is gone.
std::optional<std::string> startTimeOf(pid_t pid) {
    // The second field is the command name in parentheses and may itself hold spaces or a `)`, so
    // counting starts after the last one. From "42 (a) b) S 1 ..." the text left is "S 1 ...",
    // whose first word is field 3.
    const std::string stat = procText(pid, "stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    // The work is done in the condition: words 3 to 22 are read over each other, and the last one
    // read stays in `field`.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
    }
    return field;
}

bool stillExists(const ProcessIdentity& process) {
    // An empty optional equals no string, so a vanished process gives false, as does a new process
    // under the same id. A child that has ended but was not yet waited for still has its stat
    // entry and counts as existing.
    return startTimeOf(process.pid) == process.startTime;
}

// Every process below this one, children of any of its threads, and theirs.
std::set<ProcessIdentity> descendants() {
    // The walk keeps a list of processes whose children are still to be read, starting with the
    // test itself. Processes come and go meanwhile, so the result is a snapshot that callers take
    // again while they wait.
    std::set<ProcessIdentity> found;
    std::vector<pid_t> parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        // With an error code, opening the task folder of a process that has just ended gives an
        // empty range instead of an exception.
        std::error_code error;
        // The kernel lists children under the thread that started them, so reading the main thread
        // alone would miss those started by worker threads.
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;) {
                // A child that ended after being listed has no start time and is left out.
                if (const std::optional<std::string> start = startTimeOf(child)) {
                    found.insert({child, *start});
                    parents.push_back(child);
                }
            }
        }
    }
    return found;
}

// cmdline ends each argument with a NUL, so "sleep\0" followed by "1000\0" becomes {"sleep",
// "1000"}. A process that has gone gives an empty list, which is why the predicates below check
// the size first.
std::vector<std::string> argumentsOf(pid_t pid) {
    std::vector<std::string> arguments;
    std::istringstream words(procText(pid, "cmdline"));
    for (std::string word; std::getline(words, word, '\0');) {
        arguments.push_back(word);
    }
    return arguments;
}

bool anyRuns(const std::set<ProcessIdentity>& processes,
             const std::function<bool(const std::vector<std::string>&)>& test) {
    return std::ranges::any_of(processes,
                               [&](const ProcessIdentity& process) { return test(argumentsOf(process.pid)); });
}

bool isSleep(const std::vector<std::string>& arguments) {
    // The program may be given by bare name or by path; "/bin/sleep" and "sleep" both match.
    return !arguments.empty() && std::filesystem::path(arguments[0]).filename() == "sleep";
}

bool isDockerPull(const std::vector<std::string>& arguments) {
    return arguments.size() > 1 && arguments[1] == "pull";
}

// A registry on loopback that takes connections and never says a word: a pull from it waits for ever.
class SilentRegistry {
public:
    // The port is left at zero, so the kernel picks a free one and getsockname writes it back into
    // `address`. Listening is enough for clients to connect, as the kernel completes handshakes in
    // the backlog without an accept. SOCK_CLOEXEC keeps the programs that the test starts from
    // inheriting the socket.
    SilentRegistry() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // An ASSERT macro returns from its function and cannot be used in a constructor, so
            // the failure is recorded and construction goes on.
            ADD_FAILURE() << "no loopback listener";
        }
        host_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~SilentRegistry() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    SilentRegistry(const SilentRegistry&) = delete;
    SilentRegistry& operator=(const SilentRegistry&) = delete;

    const std::string& host() const { return host_; }

private:
    int fd_ = -1;
    std::string host_;
};

// The wrapper drops the result, so the call can be started as a task without a value. The profile
// is taken by value because the coroutine's frame must own it after the caller's argument has
// gone; the state is only borrowed.
QCoro::Task<> testProfile(AppState& state, AWSProfile profile) {
    QCoro::Task<std::optional<std::string>> test = state.testAWSProfile(std::move(profile));
    co_await test;
}

QCoro::Task<> pullImage(AppState& state, std::string reference) {
    QCoro::Task<bool> pull = state.pullDockerImage(std::move(reference));
    co_await pull;
}

class AppStateRealDockerQuitTest : public RealDockerStateTest {
protected:
    // The fake's pid folder holds one file per running process, named by its id. Before the folder
    // exists the set is empty, so this can be polled from the start.
    std::set<std::string> fakeContainerPids() const {
        std::set<std::string> pids;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.path() / "fake-container" / "pids", error)) {
            pids.insert(entry.path().filename().string());
        }
        return pids;
    }
};

TEST_F(AppStateRealDockerQuitTest, StopAndDestructionEndEveryJobQuicklyAndLeaveNoChild) {
    FakeAWSCommand aws;
    aws.reply({"sts", "get-caller-identity"}, R"({"Account":"111122223333","Arn":"arn:aws:iam::1:user/t"})", 0, "",
              60'000);
    defaults->setString("awsCLIBinaryPath", aws.path());
    std::filesystem::create_directories(folder.path() / "home" / ".aws");
    writeFile(folder.path() / "home" / ".aws" / "config", "[profile Test Profile]\nregion = eu-west-1\n");
    const SilentRegistry registry;

    AppStateDependencies dependencies = makeDependencies();
    // The state's own pool, as the application makes it: nothing else holds it.
    dependencies.workerPool = std::make_shared<WorkerPool>();
    // Moving matters: a copy left in `dependencies` would keep the worker pool alive after the
    // state is reset.
    auto state = std::make_unique<AppState>(std::move(dependencies));
    // The counter is shared, so it can still be drained at the end, when the state is gone.
    const std::shared_ptr<BackgroundTasks::Counter> stateTasks = state->backgroundTaskCounter();
    QCoro::waitFor(state->refreshCurrentMenu(true)); // lists the fake's "web", which runs the panel command
    ASSERT_EQ(state->awsProfiles().size(), 1u);

    // Taken after the refresh, so that processes already there are not counted among those the
    // commands start.
    const std::set<ProcessIdentity> before = descendants();
    BackgroundTasks commands;
    commands.start(state->runContainerCommand("web", "sleep 1000", false, false));
    commands.start(testProfile(*state, state->awsProfiles().front()));
    commands.start(pullImage(*state, registry.host() + "/pallinor/never:1"));
    std::set<ProcessIdentity> started;
    ASSERT_TRUE(waitUntil([&] {
        started.clear();
        std::ranges::set_difference(descendants(), before, std::inserter(started, started.end()));
        // Each command must have reached its outside process before the stop; otherwise the test
        // could pass without having ended anything. The set from the last poll is the one checked
        // afterwards.
        return !fakeContainerPids().empty() && !aws.calls().empty() && anyRuns(started, isDockerPull) &&
               anyRuns(started, isSleep);
    }));

    // The two seconds cover the stop, the draining and the destruction together.
    const Clock::time_point stopping = Clock::now();
    state->stop();
    // The jobs end while the state still lives, and what the stop ended is reported as nothing.
    ASSERT_TRUE(BackgroundTasks::drain(commands.counter(), std::chrono::seconds(2)));
    EXPECT_FALSE(state->activeError()) << state->activeError()->message;
    state.reset();
    const double seconds = std::chrono::duration<double>(Clock::now() - stopping).count();
    EXPECT_LT(seconds, 2.0);
    for (const ProcessIdentity& process : started) {
        EXPECT_FALSE(stillExists(process)) << process.pid << " " << procText(process.pid, "cmdline");
    }
    EXPECT_TRUE(fakeContainerPids().empty());
    EXPECT_TRUE(BackgroundTasks::drain(stateTasks));
}

class AppStateLongCommandTest : public FakeContainerStateTest {};

TEST_F(AppStateLongCommandTest, ARefreshCompletesWhileFourEndlessCommandsRun) {
    QCoro::waitFor(state->refreshCurrentMenu(true));
    BackgroundTasks commands;
    for (int count = 0; count < 4; ++count) {
        commands.start(state->runContainerCommand("web", "sleep 1000", false, false));
    }
    // More endless commands than the pool has threads for its short calls.
    std::set<ProcessIdentity> sleeping;
    ASSERT_TRUE(waitUntil([&] {
        sleeping.clear();
        std::ranges::copy_if(descendants(), std::inserter(sleeping, sleeping.end()),
                             [](const ProcessIdentity& process) { return isSleep(argumentsOf(process.pid)); });
        return sleeping.size() == 4;
    }));
    // Emptying the list first means that the rows found below can only come from the second
    // refresh.
    state->setContainers({});
    QCoro::waitFor(state->refreshCurrentMenu(true));
    EXPECT_FALSE(state->containers().empty());
    // All four commands are still running, so the refresh finished beside them and not after them.
    EXPECT_EQ(runningPids().size(), 4u);

    state.reset();
    EXPECT_TRUE(BackgroundTasks::drain(commands.counter()));
    EXPECT_TRUE(runningPids().empty());
    EXPECT_TRUE(std::ranges::none_of(sleeping, stillExists));
}

} // namespace
} // namespace pallinor::test
