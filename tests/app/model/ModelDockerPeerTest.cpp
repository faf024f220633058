// The application's records against what the real Docker Engine writes.
#include "app/base/JsonReader.h"
#include "app/base/UUID.h"
#include "app/base/UnicodeText.h"
#include "app/model/ANSIText.h"
#include "app/model/DisplayDateFormatter.h"
#include "app/model/DockerInfoPayload.h"
#include "app/process/RealCLIProcessRunner.h"

#include "support/TestPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pallinor {
namespace {

// Runs commands against a Docker Engine and cleans up after itself. Containers started through
// runToCompletion are noted by name and removed in TearDown, which GoogleTest also calls after a
// failed assertion in the test body; a container started with docker directly would have to be
// removed by its test.
class ModelDockerPeerTest : public test::DockerPeerTest {
protected:
    void TearDown() override {
        for (const std::string& name : containers_) {
            // The result is ignored, so a name whose container was never created does not turn
            // into a failure.
            docker({"rm", "--force", name});
        }
    }

    CLICommandResult docker(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& extraEnvironment = {}) {
        std::map<std::string, std::string> environment = dockerEnvironment();
        // Inserting into a map keeps keys that are already there, so the extra variables add to
        // the Docker environment but do not replace its values.
        environment.insert(extraEnvironment.begin(), extraEnvironment.end());
        return runner_.run(test::dockerCLIPath(), arguments, environment, std::nullopt, 120.0);
    }

    // The command's output without its final line break; fails the test when the command fails.
    std::string dockerOutput(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& extraEnvironment = {}) {
        const CLICommandResult result = docker(arguments, extraEnvironment);
        // An ASSERT would need a function returning void. With EXPECT the test is marked as failed
        // but goes on with whatever was printed.
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return trimmingWhitespaceAndNewlines(result.stdout);
    }

    // A container of this run that prints `script`'s output and has exited; removed in teardown.
    std::string runToCompletion(const std::string& role, const std::string& script) {
        // The random part keeps runs on the same engine apart.
        const std::string name = "pallinor-records-" + lowercased(UUID::random().text().substr(0, 8)) + "-" + role;
        // Noted before the command runs, so that a container which was created but whose script
        // failed is removed as well.
        containers_.push_back(name);
        const CLICommandResult result =
            docker({"run", "--name", name, "--network", "none", "busybox:local", "sh", "-c", script});
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        return name;
    }

    RealCLIProcessRunner runner_;

private:
    std::vector<std::string> containers_;
};

TEST_F(ModelDockerPeerTest, DecodesTheEnginesSystemInformation) {
    // The request goes through the engine's socket, so the host in the address does not choose the
    // machine. With --fail an HTTP error becomes a non-zero exit code, which the assertion below
    // reports before anything is decoded.
    const CLICommandResult reply = runner_.run(
        "/usr/bin/curl",
        {"--silent", "--show-error", "--fail", "--unix-socket", dockerSocket(), "http://localhost/v1.40/info"},
        std::nullopt, std::nullopt, 60.0);
    ASSERT_EQ(reply.exitCode, 0) << reply.stderr;
    const auto info = decodeJson<DockerInfoPayload>(reply.stdout);
    const auto& plugins = info.plugins.valuesByType();
    // Stops the test when the key is missing, since at() below would throw.
    ASSERT_TRUE(plugins.contains("Volume")) << reply.stdout;
    EXPECT_NE(std::find(plugins.at("Volume").begin(), plugins.at("Volume").end(), "local"), plugins.at("Volume").end());
    ASSERT_TRUE(plugins.contains("Network"));
    EXPECT_NE(std::find(plugins.at("Network").begin(), plugins.at("Network").end(), "null"),
              plugins.at("Network").end());
    // The engine writes null for the authorisation plug-ins when there are none.
    ASSERT_TRUE(plugins.contains("Authorization"));
    // The key must survive decoding, with an empty list as its value.
    EXPECT_TRUE(plugins.at("Authorization").empty());
    EXPECT_TRUE(std::is_sorted(plugins.at("Log").begin(), plugins.at("Log").end()));
    EXPECT_TRUE(info.indexServerAddress && info.indexServerAddress->starts_with("https://")) << reply.stdout;
    EXPECT_TRUE(info.registryConfig.indexConfigs.contains("docker.io")) << reply.stdout;
}

TEST_F(ModelDockerPeerTest, ParsesTheEnginesDateTexts) {
    const std::string name = runToCompletion("dates", "true");
    const std::string created = dockerOutput({"inspect", "--format", "{{.Created}}", name});
    const std::optional<Date> exact = DisplayDateFormatter::parse(created);
    ASSERT_TRUE(exact) << created;
    EXPECT_NE(created.find('.'), std::string::npos) << created; // the engine writes the fraction
    EXPECT_NEAR(exact->unixSeconds(), Date::now().unixSeconds(), 600.0);

    // The name filter also matches parts of names; the random part in this name is what limits the
    // output to one line.
    const std::vector<std::string> list{"ps", "--all", "--filter", "name=" + name, "--format", "{{.CreatedAt}}"};
    // In UTC the zone is named with letters; in a zone without an abbreviation, with a signed number.
    for (const char* zone : {"UTC", "Asia/Kolkata", "America/Sao_Paulo"}) {
        const std::string listed = dockerOutput(list, {{"TZ", zone}});
        const std::optional<Date> date = DisplayDateFormatter::parse(listed);
        ASSERT_TRUE(date) << zone << ": " << listed;
        // The list prints whole seconds.
        EXPECT_GE(exact->unixSeconds(), date->unixSeconds()) << listed;
        // The listed time has its fraction cut off: a container created at second 12.7 is listed
        // at 12, a difference of 0.7. A misread zone would shift the time by far more than a
        // second, so these two bounds check the zone as well.
        EXPECT_LT(exact->unixSeconds() - date->unixSeconds(), 1.0) << listed;
    }
}

TEST_F(ModelDockerPeerTest, ParsesColouredLogs) {
    // In the raw string the backslashes reach the shell unchanged, and its printf turns \033 into
    // the escape character.
    const std::string name = runToCompletion("ansi", R"(printf "\033[1;31mred\033[0m\n")");
    const CLICommandResult logs = docker({"logs", name});
    ASSERT_EQ(logs.exitCode, 0) << logs.stderr;
    const ANSIText text = ANSIText::parse(logs.stdout);
    ASSERT_FALSE(text.lines.empty());
    // The reset after "red" must not leave a second, empty run on the line.
    ASSERT_EQ(text.lines[0].runs.size(), 1U) << logs.stdout;
    EXPECT_EQ(text.lines[0].runs[0].text, "red");
    EXPECT_TRUE(text.lines[0].runs[0].style.isBold);
    // Code 31 is the second of the eight basic foreground colours, which start at 30, hence index
    // 1.
    EXPECT_EQ(text.lines[0].runs[0].style.foreground, ANSIColor::indexed(1));
}

} // namespace
} // namespace pallinor
