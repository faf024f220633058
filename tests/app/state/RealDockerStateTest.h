// RealDockerStateTest: a state on the real engine and docker command line, the container runtime being the fake
// `container`. The docker command line the state runs inherits this process's environment, so the fixture points
// it at the private engine for the test and puts the environment back afterwards. Containers and images a test
// makes carry the run's prefix (`name(...)`) and are removed in teardown.
//   class AppStateRealDockerXTest : public RealDockerStateTest {};
//   TEST_F(AppStateRealDockerXTest, Y) { const ContainerRow row = startContainer("a", {"sleep", "300"}); }
#pragma once

#include "AppStateTestSupport.h"

#include "app/process/CLIProcessRunner.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pallinor::test {

class RealDockerStateTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    // A state whose tasks teardown waits for, so that none is left suspended after the test.
    std::unique_ptr<AppState> makeState();
    CLICommandResult docker(const std::vector<std::string>& arguments) const;
    std::string name(const std::string& part) const { return prefix + part; }
    // A running busybox container without a network, named name(part), as the Docker list shows it.
    ContainerRow startContainer(const std::string& part, const std::vector<std::string>& command);
    std::string inspect(const std::string& object, const std::string& format) const;
    // An image tag to remove in teardown.
    void removeImageAtEnd(std::string reference) { images_.push_back(std::move(reference)); }

    const std::string prefix = "pallinor-sa-" + randomNameSuffix() + "-";

private:
    EnvironmentChanges environment_;
    std::vector<std::string> images_;
    std::vector<std::shared_ptr<BackgroundTasks::Counter>> taskCounters_;
};

} // namespace pallinor::test
