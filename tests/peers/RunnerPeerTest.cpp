/*
 * Runs the real docker and aws command lines through RealCLIProcessRunner and checks their exit
 * codes and output, with stderr shown when a code is not 0.
 */
#include "app/base/TextPattern.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"

#include <gtest/gtest.h>

namespace pallinor {
namespace {

class RunnerDockerPeerTest : public test::DockerPeerTest {};

TEST_F(RunnerDockerPeerTest, DockerCommandLineReachesTheEngine) {
    RealCLIProcessRunner runner;
    // The server version comes from the engine, so printing it takes a working connection and not
    // just an installed client.
    const CLICommandResult result = runner.run(test::dockerCLIPath(), {"version", "--format", "{{.Server.Version}}"},
                                               dockerEnvironment(), std::nullopt, 60.0);
    EXPECT_EQ(result.exitCode, 0) << result.stderr;
    // Accepts a suffix after the three numbers, as in 28.0.1-rc.1, but requires exactly one line
    // with its newline.
    static const TextPattern version("[0-9]+\\.[0-9]+\\.[0-9]+[^\\n]*\\n");
    EXPECT_TRUE(version.matchesWhole(result.stdout)) << result.stdout;
}

TEST(RunnerAwsPeerTest, AwsCommandLineReportsVersionTwo) {
    // A fresh HOME keeps the user's own AWS configuration out of the run.
    const test::TemporaryDirectory home;
    RealCLIProcessRunner runner;
    const CLICommandResult result =
        runner.run(test::awsCLIPath, {"--version"},
                   std::map<std::string, std::string>{{"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}},
                   std::nullopt, 60.0);
    EXPECT_EQ(result.exitCode, 0) << result.stderr;
    EXPECT_TRUE(result.stdout.starts_with("aws-cli/2.")) << result.stdout;
}

} // namespace
} // namespace pallinor
