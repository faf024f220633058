/*
 * Checks how the application, install and log roots follow from environment variables, which
 * plugin names are refused, and how path text is resolved against a base. The roots come from a
 * separate probe program, so each row hands its variables to a fresh process, and the three lines
 * it prints are compared as one string. The other two tests call the library directly in the test
 * process.
 */
#include "ContainerPlugin/ServiceRoots.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPlugin/PathResolution.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ContainerPlugin {
namespace {

using pallinor::FilePath;

struct RootsRow {
    std::string name;
    std::map<std::string, std::string> environment;
    // The application root, a bar, then the log root; the test splits at the first bar.
    std::string expected; // with {cwd} for the working directory
};

class ServiceRootsTest : public ::testing::TestWithParam<RootsRow> {};

TEST_P(ServiceRootsTest, AreWorkedOutFromTheEnvironmentOfTheirProcess) {
    std::map<std::string, std::string> environment = GetParam().environment;
    // emplace adds HOME only if the row has none, so a row could bring its own.
    environment.emplace("HOME", "/home/someone");
    const std::string output =
        pallinor::RealCLIProcessRunner().run(PALLINOR_ROOTS_PROBE, {}, environment, std::nullopt, 30.0).stdout;
    std::string expected = GetParam().expected;
    const std::string cwd = std::filesystem::current_path().string();
    for (std::size_t at; (at = expected.find("{cwd}")) != std::string::npos;) {
        expected.replace(at, 5, cwd);
    }
    // Two levels above the program: a probe at /x/bin/probe would give /x.
    const std::string install = FilePath(PALLINOR_ROOTS_PROBE).parent().parent().string();
    EXPECT_EQ(output, "app=" + expected.substr(0, expected.find('|')) + "\ninstall=" + install +
                          "\nlog=" + expected.substr(expected.find('|') + 1) + "\n");
}

// In the relative row a/../b/./c becomes {cwd}/b/c, while ../logs lands beside the working
// directory, in its parent.
INSTANTIATE_TEST_SUITE_P(
    Environments, ServiceRootsTest,
    ::testing::Values(RootsRow{"defaults", {}, "/home/someone/.local/share/div.azeva.ririzurud|(none)"},
                      RootsRow{"empty_values_are_unset",
                               {{"CONTAINER_APP_ROOT", ""}, {"CONTAINER_LOG_ROOT", ""}, {"XDG_DATA_HOME", "/data"}},
                               "/data/div.azeva.ririzurud|(none)"},
                      RootsRow{"relative_values_collapse_against_the_working_directory",
                               {{"CONTAINER_APP_ROOT", "a/../b/./c"}, {"CONTAINER_LOG_ROOT", "../logs"}},
                               "{cwd}/b/c|" + FilePath(std::filesystem::current_path().string()).parent().string() +
                                   "/logs"},
                      RootsRow{"absolute_values_stand",
                               {{"CONTAINER_APP_ROOT", "/srv/app/"}, {"CONTAINER_LOG_ROOT", "/var/log"}},
                               "/srv/app|/var/log"}),
    pallinor::test::CaseName());

TEST(PluginStateRootTest, RefusesNamesThatAreNoSingleComponent) {
    for (const std::string name : {"", "a/b", "a/", ".", ".."}) {
        try {
            PluginStateRoot root(name);
            ADD_FAILURE() << "accepted '" << name << "'";
        } catch (const Cofferly::ContainerRuntimeError& error) {
            EXPECT_EQ(error.message(), "invalid plugin name " + name);
        }
    }
    EXPECT_EQ(PluginStateRoot("dns").path().string(), ApplicationRoot::path().string() + "/plugin-state/dns");
}

TEST(PathResolutionTest, GivesTheDefaultOnlyForAbsentOrEmptyText) {
    const FilePath base("/work/here");
    // The default is normalised too, so /d/./e comes back as /d/e.
    EXPECT_EQ(resolve(base, std::nullopt, FilePath("/d/./e")).string(), "/d/e");
    EXPECT_EQ(resolve(base, "", FilePath("/d")).string(), "/d");
    EXPECT_EQ(resolve(base, "../x").value().string(), "/work/x");
    // Without a default the result is optional, and empty text gives nullopt rather than the base.
    EXPECT_EQ(resolve(base, std::string("")), std::nullopt);
}

} // namespace
} // namespace ContainerPlugin
