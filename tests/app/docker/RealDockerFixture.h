// RealDockerFixture: the fixture of the tests against the private Docker Engine. Every object a test makes
// carries the run's prefix (name()) or is listed for removal, and is removed in teardown; the engine's socket
// is socket_, its log lines log_.
//   TEST_F(RealDockerTest, Runs) { socket_->createContainer(name("a"), body); }
#pragma once

#include "app/base/Json.h"
#include "app/docker/DockerCLI.h"
#include "app/docker/DockerSocket.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/CapturedLog.h"
#include "support/TestPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pallinor {

// Engine tests: every object carries the run's prefix and is removed in teardown.
class RealDockerTest : public test::DockerPeerTest {
protected:
    void SetUp() override {
        DockerPeerTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        // The docker command runner inherits this process's environment.
        for (const auto& [name, value] : dockerEnvironment()) {
            if (name != "PATH" && name != "HOME") {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        DockerCLI::setDockerRuntimePath(test::dockerCLIPath());
        socket_ = std::make_unique<DockerSocket>("unix://" + dockerSocket(), log_.logger());
    }

    void TearDown() override {
        if (!socket_) {
            return;
        }
        const std::string prefixFilter = "name=" + prefix_;
        const std::string ids = docker({"ps", "-aq", "--filter", prefixFilter}).stdout;
        std::vector<std::string> containers;
        for (std::size_t start = 0; start < ids.size();) {
            const std::size_t end = std::min(ids.find('\n', start), ids.size());
            if (end > start) {
                containers.push_back(ids.substr(start, end - start));
            }
            start = end + 1;
        }
        if (!containers.empty()) {
            std::vector<std::string> arguments = {"rm", "-f"};
            arguments.insert(arguments.end(), containers.begin(), containers.end());
            docker(arguments);
        }
        for (const std::string& network : createdNetworks_) {
            docker({"network", "rm", network});
        }
        for (const std::string& volume : createdVolumes_) {
            docker({"volume", "rm", "-f", volume});
        }
        for (const std::string& image : createdImages_) {
            docker({"rmi", "-f", image});
        }
    }

    CLICommandResult docker(const std::vector<std::string>& arguments) {
        return RealCLIProcessRunner().run(test::dockerCLIPath(), arguments, dockerEnvironment(), std::nullopt, 120.0);
    }

    std::string name(const std::string& part) const { return prefix_ + part; }

    std::string createSleeper(const std::string& part) {
        const Json body = {{"Image", "busybox:local"}, {"Cmd", {"sleep", "60"}}};
        return socket_->createContainer(name(part), dumpJson(body)).id;
    }

    std::string prefix_ = "pallinor-dt-" + test::randomNameSuffix() + "-";
    test::CapturedLog log_;
    std::unique_ptr<DockerSocket> socket_;
    std::vector<std::string> createdNetworks_;
    std::vector<std::string> createdVolumes_;
    std::vector<std::string> createdImages_;
};

} // namespace pallinor
