// TestPeers: where the real peers of the tests are, and the rule for tests that need them.
// scripts/test starts a private Docker Engine and exports PALLINOR_TEST_DOCKER_SOCKET. A test that needs the
// engine fails when that variable is set but the engine does not answer, and skips with a visible reason
// only when the variable is unset (a developer running one test binary by hand).
//   class MyDockerTest : public pallinor::test::DockerPeerTest {};
//   TEST_F(MyDockerTest, Lists) { use(dockerSocket()); }
#pragma once

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pallinor::test {

class EnvironmentChanges;

// The socket path, or nothing when the variable is unset.
std::optional<std::string> dockerTestSocket();
// An environment in which the docker command line talks to the engine at `socket` only.
std::map<std::string, std::string> dockerPeerEnvironment(const std::string& socket);
// True when GET /_ping on the socket answers "OK" within a few seconds.
bool dockerAnswers(const std::string& socketPath);
// The docker command line the tests drive the engine with (client 28 when present).
std::string dockerCLIPath();
// Eight random hex digits: the per-run part of the names of the objects a test makes on a shared engine.
std::string randomNameSuffix();
// The real AWS command line v2; never the `aws` first on PATH, which may be another version.
inline constexpr const char* awsCLIPath = "/usr/bin/aws";

class DockerPeerTest : public ::testing::Test {
protected:
    void SetUp() override;
    const std::string& dockerSocket() const { return socket_; }
    // An environment in which the docker command line talks to the private engine only.
    std::map<std::string, std::string> dockerEnvironment() const;
    // Sets that environment in this process, for the docker command lines the code under test runs, but for PATH
    // and HOME, which stay the test's own.
    void exportDockerEnvironment(EnvironmentChanges& changes) const;

private:
    std::string socket_;
};

} // namespace pallinor::test
