// FakeContainerServicesTest: the fixture of tests that talk to the fake container services
// (tests/fakes/container-services). Each test gets its own socket folder D (0700, in PALLINOR_XPC_SERVICE_DIR, so
// every XPCClient of a service name reaches the fake) and state folder S. The services run in process on the
// fixture's manual clock (startHost) or out of process (startDaemon, ended by pid); the helpers read the request
// log and set up the state and the fault rules (see ServedRoute.h for their form).
//   class MyTest : public pallinor::test::FakeContainerServicesTest {};
//   TEST_F(MyTest, Lists) {
//       startHost();
//       setFaults(Json::array({{{"route", "containerList"}, {"delayMs", 11000}}}));
//       ...clock().advance(std::chrono::seconds(11));
//       EXPECT_EQ(recordedRequests().back()["route"], "containerList");
//   }
#pragma once

#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include "ContainerXPC/ManualClock.h"
#include "app/base/Json.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fakeservices {
class FakeServiceHost;
}

namespace pallinor::test {

// The full path of the pallinor-fake-container-services executable.
std::string fakeContainerServicesPath();

class FakeContainerServicesTest : public TemporaryDirectoryTest {
protected:
    FakeContainerServicesTest();
    ~FakeContainerServicesTest() override;
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& socketDirectory() const { return socketDirectory_; }
    const std::filesystem::path& stateDirectory() const { return stateDirectory_; }
    // The socket of a service at D.
    std::filesystem::path socketPath(const std::string& serviceName) const;

    // Short names "api", "images", "machine"; none given serves all three.
    void startHost(const std::vector<std::string>& services = {});
    void stopHost();
    ContainerXPC::ManualClock& clock() { return clock_; }

    // Returns once every socket listens; fails the test when the daemon does not come up.
    pid_t startDaemon(const std::vector<std::string>& services = {});
    // SIGTERM, then the wait status the daemon ended with.
    int stopDaemon();
    // SIGKILL: the daemon ends at once, leaving its sockets behind.
    void killDaemon();
    pid_t daemonPid() const { return daemon_; }

    // The request log, one record per request in order: service, route, keys (type and value), euid.
    std::vector<Json> recordedRequests() const;
    // The model, with the default fixture written first when there is none yet.
    Json state() const;
    void changeState(const std::function<void(Json&)>& change) const;
    // Replaces the fault rules.
    void setFaults(const Json& rules) const;
    // Makes the fixture file fixtures/<name>.json the state.
    void useFixture(const std::string& name) const;

private:
    std::filesystem::path socketDirectory_;
    std::filesystem::path stateDirectory_;
    EnvironmentChanges environment_;
    ContainerXPC::ManualClock clock_;
    std::unique_ptr<fakeservices::FakeServiceHost> host_;
    pid_t daemon_ = -1;
};

} // namespace pallinor::test
