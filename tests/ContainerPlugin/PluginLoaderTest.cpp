#include "ContainerPlugin/PluginLoader.h"
#include "PluginTestSupport.h"
#include "support/CapturedContainerLog.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ContainerPlugin {
namespace {

namespace fs = std::filesystem;
using pallinor::FilePath;
using pallinor::test::writeFile;
using test::commandLineConfig;
using test::makePlainPlugin;
using test::serviceConfig;

class PluginLoaderTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    FilePath at(const std::string& relative) const { return FilePath((tempPath() / relative).string()); }

    PluginLoader loader(std::vector<std::string> directories, std::optional<FilePath> logRoot = std::nullopt) const {
        std::vector<FilePath> paths;
        for (const std::string& directory : directories) {
            paths.push_back(at(directory));
        }
        return PluginLoader(at("app"), at("install"), std::move(logRoot), paths,
                            {std::make_shared<DefaultPluginFactory>(log.logger()),
                             std::make_shared<AppBundlePluginFactory>(log.logger())},
                            log.logger(), ServiceManager(test::FakeLaunchctl::path()));
    }

    static std::vector<std::string> namesOf(const std::vector<Plugin>& plugins) {
        std::vector<std::string> names;
        for (const Plugin& plugin : plugins) {
            names.push_back(plugin.name() + ":" + plugin.binaryURL.parent().parent().lastComponent().value_or(""));
        }
        return names;
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const ContainerLog::LogEntry& entry : log.entries()) {
            if (entry.level == ContainerLog::LogLevel::warning) {
                texts.push_back(entry.message + " " + ContainerLog::metadataMapText(entry.metadata));
            }
        }
        return texts;
    }

    // The job description as python reads it.
    nlohmann::json registeredJob(const std::string& plugin) const {
        return nlohmann::json::parse(test::plistAsJson(tempPath() / "app/plugin-state" / plugin / "service.plist"));
    }

    pallinor::test::CapturedContainerLog log;
    test::FakeLaunchctl fake{tempPath()};
    const std::string uid = std::to_string(::getuid());
};

TEST_F(PluginLoaderTest, FindsPluginsInFolderOrderAndSkipsWhatItCannotUse) {
    makePlainPlugin(tempPath() / "first", "dns", serviceConfig);
    makePlainPlugin(tempPath() / "first", "hello", commandLineConfig);
    makePlainPlugin(tempPath() / "second", "dns", serviceConfig);
    makePlainPlugin(tempPath() / "elsewhere", "linked", commandLineConfig);
    fs::create_directory_symlink(tempPath() / "elsewhere/linked", tempPath() / "second/linked");
    writeFile(tempPath() / "second/plain-file", "");
    fs::create_symlink(tempPath() / "second/plain-file", tempPath() / "second/link-to-file");
    fs::create_directories(tempPath() / "second/.hidden");
    fs::create_directories(tempPath() / "second/empty");
    makePlainPlugin(tempPath() / "second", "broken", "abstract = 1\n");

    const std::vector<Plugin> found = loader({"missing", "first", "second"}).findPlugins();
    std::vector<std::string> names = namesOf(found);
    ASSERT_EQ(names.size(), 3u);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dns:dns", "hello:hello", "linked:linked"}));
    for (const Plugin& plugin : found) {
        if (plugin.name() == "linked") {
            EXPECT_EQ(plugin.binaryURL.string(), at("second/linked/bin/linked").string())
                << "a link keeps its own path";
        } else {
            EXPECT_EQ(plugin.binaryURL.string().find(at("first").string()), 0u) << "the first folder wins";
        }
    }
    std::vector<std::string> seen = warnings();
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen[0].starts_with("not installing plugin with invalid configuration [\"error\": "));
    EXPECT_EQ(seen[1],
              "not installing plugin with missing configuration [\"path\": " + at("second/empty").string() + "]");
    EXPECT_EQ(seen[2], "not installing shadowed plugin [\"name\": dns, \"path\": " + at("second/dns").string() + "]");
}

TEST_F(PluginLoaderTest, AFolderListedTwiceShadowsEveryPluginOfItsSecondCopy) {
    makePlainPlugin(tempPath() / "plugins", "hello", commandLineConfig);
    makePlainPlugin(tempPath() / "plugins", "foo", commandLineConfig);
    fs::create_directories(tempPath() / "plugins/foo.app/Contents/MacOS");
    fs::create_directories(tempPath() / "plugins/foo.app/Contents/Resources");
    writeFile(tempPath() / "plugins/foo.app/Contents/Resources/config.toml", commandLineConfig);
    writeFile(tempPath() / "plugins/foo.app/Contents/MacOS/foo", "");
    const std::vector<Plugin> found = loader({"plugins", "plugins"}).findPlugins();
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(warnings().size(), 4u) << "foo.app behind foo (or foo behind foo.app), then all three again";
}

TEST_F(PluginLoaderTest, FindsOnePluginByNameAndWarnsForAnInvalidOne) {
    makePlainPlugin(tempPath() / "second", "dns", serviceConfig);
    const PluginLoader plugins = loader({"first", "second"});
    EXPECT_EQ(plugins.findPlugin("dns", std::nullopt)->binaryURL.string(), at("second/dns/bin/dns").string());
    EXPECT_FALSE(plugins.findPlugin("nope", log.logger()));
    EXPECT_FALSE(plugins.findPlugin("../dns", log.logger()));
    EXPECT_EQ(warnings(), (std::vector<std::string>{"not installing plugin with invalid configuration [\"error\": "
                                                    "invalid plugin name ../dns, \"name\": ../dns]"}));
}

struct ArgumentsRow {
    std::string name;
    std::optional<std::vector<std::string>> args;
    bool withResources;
    bool debug;
    std::optional<std::string> instanceId;
    std::vector<std::string> expected; // after the binary
};

class RegistrationTest : public PluginLoaderTest, public ::testing::WithParamInterface<ArgumentsRow> {};

TEST_P(RegistrationTest, WritesTheJobsArgumentsAndNames) {
    std::string config = serviceConfig;
    if (GetParam().withResources) {
        config.replace(config.find("defaultArguments = []"), 21, "defaultArguments = [\"--fast\"]");
    }
    const fs::path root = makePlainPlugin(tempPath() / "plugins", "dns", config);
    if (GetParam().withResources) {
        fs::create_directory(root / "resources");
    }
    const PluginLoader plugins = loader({"plugins"});
    plugins.registerWithLaunchd(plugins.findPlugin("dns", std::nullopt).value(), std::nullopt, GetParam().args,
                                GetParam().instanceId, GetParam().debug);
    const nlohmann::json job = registeredJob("dns");
    std::vector<std::string> expected{(root / "bin/dns").string()};
    for (std::string argument : GetParam().expected) {
        expected.push_back(argument == "{resources}" ? (root / "resources").string() : argument);
    }
    EXPECT_EQ(job["ProgramArguments"], nlohmann::json(expected));
    const std::string suffix = GetParam().instanceId ? "." + *GetParam().instanceId : "";
    EXPECT_EQ(job["Label"], "div.azeva.ririzurud.dns" + suffix);
    EXPECT_EQ(job["MachServices"], nlohmann::json({{"div.azeva.ririzurud.network.dns" + suffix, true}}));
    EXPECT_EQ(job["LimitLoadToSessionType"], nlohmann::json({"Aqua", "Background", "System"}));
    EXPECT_EQ(job["RunAtLoad"], false);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RegistrationTest,
    ::testing::Values(ArgumentsRow{"defaults_start", std::nullopt, false, false, std::nullopt, {"start"}},
                      ArgumentsRow{"empty_args_add_nothing", std::vector<std::string>{}, false, false, "7", {}},
                      ArgumentsRow{"resources_debug_and_default_arguments",
                                   std::vector<std::string>{"run", "--now"},
                                   true,
                                   true,
                                   std::nullopt,
                                   {"run", "--now", "--resources", "{resources}", "--debug", "--fast"}}),
    pallinor::test::CaseName());

TEST_F(PluginLoaderTest, RegistersPrivatelyPassesTheEnvironmentOnAndBootsOut) {
    pallinor::test::EnvironmentChanges environment;
    environment.set("CONTAINER_DEBUG_LAUNCHD_LABEL", "div.azeva.ririzurud");
    environment.set("HTTPS_PROXY", "http://user:secret@proxy:3128");
    environment.set("UNRELATED", "x");
    environment.set("CONTAINER_APP_ROOT", "/inherited");
    makePlainPlugin(tempPath() / "plugins", "dns", serviceConfig);
    const PluginLoader plugins = loader({"plugins"}, FilePath("logs/../service-logs"));
    const Plugin dns = plugins.findPlugin("dns", std::nullopt).value();
    plugins.registerWithLaunchd(dns);
    plugins.deregisterWithLaunchd(dns);

    const fs::path plist = tempPath() / "app/plugin-state/dns/service.plist";
    EXPECT_EQ(fs::status(plist).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fake.calls(), "managername\nbootstrap gui/" + uid + " " + plist.string() + "\nmanagername\nbootout gui/" +
                                uid + "/div.azeva.ririzurud.dns\n");
    const nlohmann::json job = registeredJob("dns");
    const nlohmann::json& variables = job["EnvironmentVariables"];
    EXPECT_EQ(variables["CONTAINER_APP_ROOT"], at("app").string());
    EXPECT_EQ(variables["CONTAINER_INSTALL_ROOT"], at("install").string());
    EXPECT_EQ(variables["CONTAINER_LOG_ROOT"], fs::current_path().string() + "/logs/../service-logs");
    EXPECT_EQ(variables["CONTAINER_DEBUG_LAUNCHD_LABEL"], "div.azeva.ririzurud");
    EXPECT_EQ(variables["HTTPS_PROXY"], "http://user:secret@proxy:3128");
    EXPECT_FALSE(variables.contains("UNRELATED"));
    EXPECT_EQ(job["WaitForDebugger"], true);
    ASSERT_GE(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].message, "Registering plugin");
    EXPECT_EQ(log.entries()[1].message, "Deregistering plugin");
    EXPECT_EQ(log.entries()[1].metadata.at("id"), "div.azeva.ririzurud.dns");
}

TEST_F(PluginLoaderTest, ARefusedBootstrapIsLoggedNotThrown) {
    makePlainPlugin(tempPath() / "plugins", "dns", serviceConfig);
    ::setenv("FAKE_LAUNCHCTL_STATUS", "5", 1);
    const PluginLoader plugins = loader({"plugins"});
    EXPECT_NO_THROW(plugins.registerWithLaunchd(plugins.findPlugin("dns", std::nullopt).value()));
    EXPECT_EQ(warnings(), (std::vector<std::string>{"launchctl did not bootstrap the plugin [\"id\": "
                                                    "div.azeva.ririzurud.dns, \"status\": 5]"}));
}

TEST_F(PluginLoaderTest, ACommandLinePluginIsNeverRegisteredButListedInTheHelpText) {
    makePlainPlugin(tempPath() / "plugins", "hello", commandLineConfig);
    makePlainPlugin(tempPath() / "plugins", "dns", serviceConfig);
    const PluginLoader plugins = loader({"plugins"});
    const Plugin hello = plugins.findPlugin("hello", std::nullopt).value();
    plugins.registerWithLaunchd(hello);
    plugins.deregisterWithLaunchd(hello);
    EXPECT_EQ(fake.calls(), "");
    EXPECT_FALSE(fs::exists(tempPath() / "app/plugin-state/hello"));
    EXPECT_EQ(plugins.alterCLIHelpText("USAGE: container\n\nOPTIONS:\n  --help"),
              "USAGE: container\nOPTIONS:\n  --help\nPLUGINS:\n  hello" + std::string(19, ' ') + "says hello");
    EXPECT_EQ(loader({"none"}).alterCLIHelpText("a\n\nb"), "a\n\nb");
}

TEST(PluginLoaderStaticTest, FiltersTheEnvironmentToTheSystemsOwnAndTheGivenKeys) {
    EXPECT_EQ(PluginLoader::filterEnvironment({{"CONTAINER_X", "1"}, {"http_proxy", "p"}, {"PATH", "/bin"}},
                                              PluginLoader::proxyKeys()),
              (PluginLoader::Environment{{"CONTAINER_X", "1"}, {"http_proxy", "p"}}));
    EXPECT_EQ(PluginLoader::userPluginsDir(FilePath("/nowhere/x/..")).string(), "/nowhere/libexec/container-plugins");
}

} // namespace
} // namespace ContainerPlugin
