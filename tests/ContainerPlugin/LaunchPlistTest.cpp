#include "ContainerPlugin/LaunchPlist.h"
#include "PluginTestSupport.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace ContainerPlugin {
namespace {

class LaunchPlistTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // The list as python reads it from the encoded bytes, and as plistutil converts it.
    std::string written(const LaunchPlist& plist) const {
        const std::string xml = plist.encode();
        EXPECT_TRUE(xml.starts_with("<?xml")) << xml;
        pallinor::test::writeFile(tempPath() / "job.plist", xml);
        const pallinor::CLICommandResult converted = pallinor::RealCLIProcessRunner().run(
            "/usr/bin/plistutil", {"-i", (tempPath() / "job.plist").string(), "-o", "-", "-f", "xml"}, std::nullopt,
            std::nullopt, 30.0);
        EXPECT_EQ(converted.exitCode, 0) << converted.stderr;
        EXPECT_NE(converted.stdout.find("<key>Label</key>"), std::string::npos);
        return test::plistAsJson(tempPath() / "job.plist");
    }

    pallinor::test::ScopedEnvironment debugLabel{"CONTAINER_DEBUG_LAUNCHD_LABEL"};
};

TEST_F(LaunchPlistTest, WritesOnlyTheKeysOfPresentFields) {
    ::unsetenv("CONTAINER_DEBUG_LAUNCHD_LABEL");
    EXPECT_EQ(written(LaunchPlist({.label = "job", .arguments = {"/bin/x", "start"}})),
              "{\"Label\": \"job\", \"ProgramArguments\": [\"/bin/x\", \"start\"]}\n");
    EXPECT_EQ(written(LaunchPlist(
                  {.label = "job",
                   .arguments = {},
                   .environment = std::map<std::string, std::string>{{"A", "1"}},
                   .limitLoadToSessionType = std::vector{LaunchPlist::Domain::Aqua, LaunchPlist::Domain::System},
                   .runAtLoad = false,
                   .machServices = std::vector<std::string>{"m.one", "m.two", "m.one"}})),
              "{\"EnvironmentVariables\": {\"A\": \"1\"}, \"Label\": \"job\", \"LimitLoadToSessionType\": [\"Aqua\", "
              "\"System\"], \"MachServices\": {\"m.one\": true, \"m.two\": true}, \"ProgramArguments\": [], "
              "\"RunAtLoad\": false}\n");
    EXPECT_EQ(written(LaunchPlist({.label = "job", .arguments = {}, .machServices = std::vector<std::string>{}})),
              "{\"Label\": \"job\", \"MachServices\": {}, \"ProgramArguments\": []}\n");
}

// Every field given: each reads back as given and is written under its coding key's text, the sixteen in all.
TEST_F(LaunchPlistTest, EveryFieldReadsBackAndIsWrittenUnderItsCodingKey) {
    const LaunchPlist plist({.label = "job",
                             .arguments = {"/bin/x"},
                             .environment = std::map<std::string, std::string>{{"A", "1"}},
                             .cwd = "/work",
                             .username = "user",
                             .groupname = "group",
                             .limitLoadToSessionType = std::vector{LaunchPlist::Domain::Background},
                             .runAtLoad = true,
                             .stdin = "/in",
                             .stdout = "/out",
                             .stderr = "/err",
                             .disabled = false,
                             .program = "/bin/x",
                             .keepAlive = true,
                             .machServices = std::vector<std::string>{"m"},
                             .waitForDebugger = false});
    EXPECT_EQ(plist.label(), "job");
    EXPECT_EQ(plist.arguments(), std::vector<std::string>{"/bin/x"});
    EXPECT_EQ(plist.environment(), (std::map<std::string, std::string>{{"A", "1"}}));
    EXPECT_EQ(plist.cwd(), "/work");
    EXPECT_EQ(plist.username(), "user");
    EXPECT_EQ(plist.groupname(), "group");
    EXPECT_EQ(plist.limitLoadToSessionType(), std::vector{LaunchPlist::Domain::Background});
    EXPECT_EQ(plist.runAtLoad(), true);
    EXPECT_EQ(plist.stdin(), "/in");
    EXPECT_EQ(plist.stdout(), "/out");
    EXPECT_EQ(plist.stderr(), "/err");
    EXPECT_EQ(plist.disabled(), false);
    EXPECT_EQ(plist.program(), "/bin/x");
    EXPECT_EQ(plist.keepAlive(), true);
    EXPECT_EQ(plist.machServices(), (std::map<std::string, bool>{{"m", true}}));
    EXPECT_EQ(plist.waitForDebugger(), false);

    const std::string json = written(plist);
    for (int index = 0; index < 16; ++index) {
        const auto key = static_cast<LaunchPlist::CodingKey>(index);
        const std::string text(codingKeyText(key));
        EXPECT_NE(json.find("\"" + text + "\": "), std::string::npos) << text << " in " << json;
        EXPECT_EQ(codingKeyFromText(text), key);
    }
    EXPECT_EQ(codingKeyText(LaunchPlist::CodingKey::stdin), "StandardInPath");
    EXPECT_EQ(codingKeyText(LaunchPlist::CodingKey::waitForDebugger), "WaitForDebugger");
    for (const char* other : {"label", "LABEL", "", "Label ", "Sockets"}) {
        EXPECT_EQ(codingKeyFromText(other), std::nullopt) << other;
    }
}

struct DebugRow {
    std::string name;
    std::string label;
    std::optional<bool> given;
    std::optional<bool> expected;
};

class WaitForDebuggerTest : public LaunchPlistTest, public ::testing::WithParamInterface<DebugRow> {};

TEST_P(WaitForDebuggerTest, FollowsTheArgumentElseTheDebuggedJobFamily) {
    ::setenv("CONTAINER_DEBUG_LAUNCHD_LABEL", "div.azeva.ririzurud.dns", 1);
    const LaunchPlist plist({.label = GetParam().label, .arguments = {}, .waitForDebugger = GetParam().given});
    EXPECT_EQ(plist.waitForDebugger(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Labels, WaitForDebuggerTest,
                         ::testing::Values(DebugRow{"the_job_itself", "div.azeva.ririzurud.dns", {}, true},
                                           DebugRow{"a_job_under_it", "div.azeva.ririzurud.dns.2", {}, true},
                                           DebugRow{"no_dot_after_it", "div.azeva.ririzurud.dnsx", {}, std::nullopt},
                                           DebugRow{"only_a_prefix_of_it", "div.azeva.ririzurud", {}, std::nullopt},
                                           DebugRow{"explicit_false_wins", "div.azeva.ririzurud.dns", false, false}),
                         pallinor::test::CaseName());

TEST(LaunchPlistDomainTest, ReadsOnlyTheExactTexts) {
    EXPECT_EQ(domainFromText("Background"), LaunchPlist::Domain::Background);
    EXPECT_EQ(domainFromText("aqua"), std::nullopt);
}

} // namespace
} // namespace ContainerPlugin
