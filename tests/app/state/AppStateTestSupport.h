// AppStateTestSupport: an AppState made for a test: an in-memory settings store the test fills first, an
// in-memory key, the manual scheduler, a small worker pool, and temporary folders for the token root and the
// build logs. The container executable path is reset after each test, since the loaders set it process-wide.
//   AppStateTest: defaults->setBool("dockerEnabled", false); auto state = makeState();
#pragma once

#include "app/model/InMemorySymmetricKeyStore.h"
#include "app/model/InMemoryUserDefaults.h"
#include "app/state/AppState.h"
#include "app/state/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallinor::test {

class AppStateTest : public ::testing::Test {
protected:
    AppStateTest();
    ~AppStateTest() override;

    AppStateDependencies makeDependencies() const;
    std::unique_ptr<AppState> makeState() const;

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<SymmetricKeyStore> keyStore = std::make_shared<InMemorySymmetricKeyStore>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>(2);
    TemporaryDirectory folder;

private:
    std::string savedContainerPath_;
};

} // namespace pallinor::test
