// FakeContainer: the fixture of tests that run the fake `container` command line (tests/fakes/container).
// Each test gets its own state folder in FAKE_CONTAINER_STATE, the fake's folder first on PATH and an empty
// service folder in PALLINOR_XPC_SERVICE_DIR, so no container service answers; the helpers read the calls the
// fake recorded and set up its state and fault rules.
//   class MyTest : public pallinor::test::FakeContainerTest {};
//   TEST_F(MyTest, Lists) { run(fakeContainerPath(), {"ls"}); EXPECT_EQ(recordedCalls().back()[0], "ls"); }
#pragma once

#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include "app/base/Json.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pallinor::test {

// The full path of the fake `container` executable, and its folder.
std::string fakeContainerPath();
std::string fakeContainerDirectory();

class FakeContainerTest : public TemporaryDirectoryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& stateDirectory() const { return tempPath(); }
    // The argv of every recorded invocation, in order; and the whole records (argv, stdin, pid, time).
    std::vector<std::vector<std::string>> recordedCalls() const;
    std::vector<Json> recordedCallRecords() const;
    // The model, with the default fixture written first when there is none yet.
    Json state() const;
    void changeState(const std::function<void(Json&)>& change) const;
    void setFaults(const Json& rules) const;
    // The pid files of the long-running invocations still alive.
    std::vector<std::string> runningPids() const;

private:
    std::string savedPath_;
    EnvironmentChanges environment_;
};

} // namespace pallinor::test
