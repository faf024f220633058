/*
 * Gives each test a socket folder and a state folder, and runs the fake services against them
 * either inside the test process or as a child process. Both ways share the same two folders, so
 * the helpers for the request log, the state and the faults work on files in the state folder
 * whichever way is in use. SetUp must have run before any of them, since it sets both paths.
 * daemon_ is the one record of the child: above zero means a process that still has to be stopped
 * and reaped.
 */
#include "support/services/FakeContainerServicesTest.h"

#include "FakeServiceHost.h"
#include "FakeServices.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace pallinor::test {
namespace {

const std::vector<std::string>& orAll(const std::vector<std::string>& services) {
    return services.empty() ? fakeservices::FakeServiceHost::allServices() : services;
}

// A comma goes in once the text is no longer empty: "api" and "images" give "api,images".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ",") + name;
    }
    return text;
}

} // namespace

std::string fakeContainerServicesPath() {
    return PALLINOR_FAKE_SERVICES_BINARY;
}

FakeContainerServicesTest::FakeContainerServicesTest() = default;
FakeContainerServicesTest::~FakeContainerServicesTest() = default;

void FakeContainerServicesTest::SetUp() {
    socketDirectory_ = tempPath() / "xpc";
    stateDirectory_ = tempPath() / "state";
    std::filesystem::create_directories(socketDirectory_);
    std::filesystem::create_directories(stateDirectory_);
    ::chmod(socketDirectory_.c_str(), 0700);
    environment_.set("PALLINOR_XPC_SERVICE_DIR", socketDirectory_.string());
}

void FakeContainerServicesTest::TearDown() {
    // Both ways of running are ended before the environment is restored. A test that stopped or
    // killed the daemon itself left daemon_ at -1, so the exit check is skipped; otherwise
    // anything but a normal exit with code 0 fails the test.
    stopHost();
    if (daemon_ > 0) {
        const int status = stopDaemon();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fake services ended with " << status;
    }
    environment_.restore();
}

std::filesystem::path FakeContainerServicesTest::socketPath(const std::string& serviceName) const {
    return socketDirectory_ / serviceName;
}

void FakeContainerServicesTest::startHost(const std::vector<std::string>& services) {
    host_ = std::make_unique<fakeservices::FakeServiceHost>(socketDirectory_, stateDirectory_, clock_, orAll(services));
}

void FakeContainerServicesTest::stopHost() {
    host_.reset();
}

// daemon_ holds a single pid, so a running daemon has to be stopped before another is started.
pid_t FakeContainerServicesTest::startDaemon(const std::vector<std::string>& services) {
    const std::string path = fakeContainerServicesPath();
    const std::string names = joined(orAll(services));
    std::vector<std::string> words = {
        path, "--socket-dir", socketDirectory_.string(), "--state", stateDirectory_.string(), "--services", names};
    // argv points into the strings of words, which must therefore stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return -1;
    }
    // Recorded before the wait, so TearDown still ends the child when the wait below gives up.
    daemon_ = child;
    // One limit of ten seconds covers all the services together, in real time rather than on the
    // fixture's manual clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const std::string& shortName : orAll(services)) {
        while (!fakeservices::isListening(socketPath(fakeservices::FakeServiceHost::serviceName(shortName)))) {
            int status = 0;
            // WNOHANG makes this a poll: it gives the pid once the child has ended, and reaps it.
            // daemon_ is then cleared, because the system may reuse a reaped pid and a later
            // signal would reach another process.
            if (::waitpid(child, &status, WNOHANG) == child) {
                daemon_ = -1;
                ADD_FAILURE() << "the fake services ended at start with status " << status;
                return -1;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the fake services do not listen";
                return child;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return child;
}

// Blocks until the child has ended and returns the raw wait status, to be read with WIFEXITED and
// its kin; -1 means that no daemon was running.
int FakeContainerServicesTest::stopDaemon() {
    int status = -1;
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, &status, 0);
        daemon_ = -1;
    }
    return status;
}

void FakeContainerServicesTest::killDaemon() {
    if (daemon_ > 0) {
        ::kill(daemon_, SIGKILL);
        ::waitpid(daemon_, nullptr, 0);
        daemon_ = -1;
    }
}

std::vector<Json> FakeContainerServicesTest::recordedRequests() const {
    std::vector<Json> records;
    const auto path = stateDirectory_ / "requests.jsonl";
    // No log file yet means no requests, so the list is empty.
    if (std::filesystem::exists(path)) {
        std::stringstream lines(readFile(path));
        for (std::string line; std::getline(lines, line);) {
            records.push_back(parseJson(line));
        }
    }
    return records;
}

Json FakeContainerServicesTest::state() const {
    fakestate::FakeState state(stateDirectory_, fakeservices::defaultServicesFixture);
    // A copy, taken before release(), so the caller's value is independent of the FakeState
    // object.
    Json model = state.model();
    state.release();
    return model;
}

void FakeContainerServicesTest::changeState(const std::function<void(Json&)>& change) const {
    fakestate::FakeState state(stateDirectory_, fakeservices::defaultServicesFixture);
    change(state.model());
    state.release();
}

void FakeContainerServicesTest::setFaults(const Json& rules) const {
    fakestate::writeTextAtomically(stateDirectory_ / "faults.json", rules.dump());
}

void FakeContainerServicesTest::useFixture(const std::string& name) const {
    const std::optional<std::string> text = fakestate::readText(fakeservices::servicesFixture(name));
    // ASSERT_TRUE leaves this function alone; the calling test goes on after the failure.
    ASSERT_TRUE(text) << "no fixture " << name;
    changeState([&](Json& model) { model = parseJson(*text); });
}

} // namespace pallinor::test
