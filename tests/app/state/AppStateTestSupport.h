// AppStateHarness: an AppState made for a test: an in-memory settings store the test fills first, an
// in-memory key, the manual scheduler, a small worker pool, and temporary folders for the token root, the build
// logs and the home of the AWS files. The store starts with an empty AWS command-line path, so that no state
// runs `aws --version`. The executable paths of both command lines are put back afterwards, since the loaders
// set them process-wide. The message layer's service folder is an empty folder of the test's own, so a state in
// api mode meets the connect failure and never another test's services.
// AppStateTest is the plain fixture; a fixture of another base (the fake `container`) adds the harness.
//   TEST_F(AppStateTest, X) { defaults->setBool("dockerEnabled", false); auto state = makeState(); }
#pragma once

#include "app/secrets/InMemorySymmetricKeyStore.h"
#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppState.h"
#include "app/state/ManualScheduler.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace pallinor::test {

// A container row with just an id and a state.
inline ContainerRow containerRow(const std::string& id, const std::string& state = "running") {
    ContainerRow row;
    row.id = id;
    row.state = state;
    return row;
}

class AppStateHarness {
public:
    AppStateHarness();
    ~AppStateHarness();
    AppStateHarness(const AppStateHarness&) = delete;
    AppStateHarness& operator=(const AppStateHarness&) = delete;

    AppStateDependencies makeDependencies() const;
    std::unique_ptr<AppState> makeState() const;
    // The state as a UI-test fixture fills it at its start.
    std::unique_ptr<AppState> makeState(UITestFixture fixture) const;

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<SymmetricKeyStore> keyStore = std::make_shared<InMemorySymmetricKeyStore>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>(2);
    TemporaryDirectory folder;

    // Runs the event loop until the state's background tasks have ended.
    static void drain(const AppState& state);
    // Runs the event loop until `condition` holds or the limit has passed; true when it holds.
    static bool waitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    std::string savedContainerPath_;
    std::string savedDockerPath_;
    EnvironmentChanges environment_;
};

class AppStateTest : public ::testing::Test, public AppStateHarness {};

// Runs the task to its end on the event loop; the error it threw, if any.
std::exception_ptr failureOf(QCoro::Task<> task);

} // namespace pallinor::test
