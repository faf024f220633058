/*
 * Points the test process at the fake `container` executable through environment variables, then
 * exchanges data with it through files in the state folder: calls.jsonl and the pids folder are
 * read, faults.json is written, and state.json goes both ways. Commands must start after SetUp to
 * inherit these variables.
 */
#include "support/FakeContainer.h"

#include "app/process/RealCLIProcessRunner.h"

#include <cstdlib>
#include <sstream>

namespace pallinor::test {

std::string fakeContainerDirectory() {
    return PALLINOR_FAKE_BIN_DIR;
}

std::string fakeContainerPath() {
    return fakeContainerDirectory() + "/container";
}

void FakeContainerTest::SetUp() {
    const char* path = std::getenv("PATH");
    // Kept as a string because the setenv below may invalidate the pointer from getenv.
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    // The first match on PATH wins, so the fake's folder goes in front of one that may hold a real
    // `container`.
    setenv("PATH", (fakeContainerDirectory() + ":" + savedPath_).c_str(), 1);
    setenv("FAKE_CONTAINER_STATE", stateDirectory().c_str(), 1);
    std::filesystem::create_directories(stateDirectory() / "no-services");
    environment_.set("PALLINOR_XPC_SERVICE_DIR", (stateDirectory() / "no-services").string());
}

void FakeContainerTest::TearDown() {
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("FAKE_CONTAINER_STATE");
    environment_.restore();
}

std::vector<Json> FakeContainerTest::recordedCallRecords() const {
    std::vector<Json> records;
    // The file is missing until a call has been recorded, which counts as no calls.
    if (!std::filesystem::exists(stateDirectory() / "calls.jsonl")) {
        return records;
    }
    std::stringstream lines(readFile(stateDirectory() / "calls.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        records.push_back(parseJson(line));
    }
    return records;
}

std::vector<std::vector<std::string>> FakeContainerTest::recordedCalls() const {
    std::vector<std::vector<std::string>> calls;
    for (const Json& record : recordedCallRecords()) {
        std::vector<std::string> argv;
        for (const Json& word : record["argv"]) {
            argv.push_back(word.get<std::string>());
        }
        calls.push_back(argv);
    }
    return calls;
}

Json FakeContainerTest::state() const {
    if (!std::filesystem::exists(stateDirectory() / "state.json")) {
        // Any read-only command writes the default fixture.
        RealCLIProcessRunner().run(fakeContainerPath(), {"system", "status", "--format", "json"}, std::nullopt,
                                   std::nullopt, 10.0);
        // The run above is not the test's own call, so the record is deleted to keep it out of
        // recordedCalls().
        std::filesystem::remove(stateDirectory() / "calls.jsonl");
    }
    return parseJson(readFile(stateDirectory() / "state.json"));
}

// The whole model is read, edited and written back, so anything written to the file in between is
// lost; call this while no invocation is changing the state.
void FakeContainerTest::changeState(const std::function<void(Json&)>& change) const {
    Json model = state();
    change(model);
    writeFile(stateDirectory() / "state.json", model.dump(2));
}

void FakeContainerTest::setFaults(const Json& rules) const {
    writeFile(stateDirectory() / "faults.json", rules.dump());
}

std::vector<std::string> FakeContainerTest::runningPids() const {
    std::vector<std::string> pids;
    if (std::filesystem::exists(stateDirectory() / "pids")) {
        // The file names are the pids, and directory_iterator gives them in no particular order.
        for (const auto& entry : std::filesystem::directory_iterator(stateDirectory() / "pids")) {
            pids.push_back(entry.path().filename().string());
        }
    }
    return pids;
}

} // namespace pallinor::test
