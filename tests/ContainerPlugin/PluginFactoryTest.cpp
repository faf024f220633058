#include "ContainerPlugin/PluginFactory.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "PluginTestSupport.h"
#include "support/CapturedContainerLog.h"

#include <gtest/gtest.h>

namespace ContainerPlugin {
namespace {

using pallinor::FilePath;
using pallinor::test::writeFile;
using test::commandLineConfig;
using test::makePlainPlugin;
using test::serviceConfig;

class PluginFactoryTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    FilePath at(const std::string& relative) const { return FilePath((tempPath() / relative).string()); }

    pallinor::test::CapturedContainerLog log;
    DefaultPluginFactory plain{log.logger()};
    AppBundlePluginFactory bundles{log.logger()};
};

TEST_F(PluginFactoryTest, APlainPluginPrefersTomlAndWarnsOnlyForTheLegacyJson) {
    makePlainPlugin(tempPath(), "both", commandLineConfig);
    writeFile(tempPath() / "both/config.json", R"({"abstract":"from json"})");
    EXPECT_EQ(plain.create(at("both"))->config.abstract, "says hello");
    EXPECT_TRUE(log.entries().empty());

    makePlainPlugin(tempPath(), "legacy", commandLineConfig);
    std::filesystem::remove(tempPath() / "legacy/config.toml");
    writeFile(tempPath() / "legacy/config.json", R"({"abstract":"from json"})");
    const std::optional<Plugin> legacy = plain.create(at("legacy"));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->config.abstract, "from json");
    EXPECT_EQ(legacy->name(), "legacy");
    EXPECT_FALSE(legacy->resourceURL);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "Plugin using legacy config.json; please migrate to config.toml");
    EXPECT_EQ(log.entries()[0].metadata.at("path"), (tempPath() / "legacy/config.json").string());
}

TEST_F(PluginFactoryTest, APlainPluginNeedsItsExecutableAndTakesAnyResourcesEntry) {
    makePlainPlugin(tempPath(), "tool", commandLineConfig);
    writeFile(tempPath() / "tool/resources", "a plain file");
    EXPECT_EQ(plain.create(at("tool"))->resourceURL.value().string(), at("tool/resources").string());
    std::filesystem::remove(tempPath() / "tool/bin/tool");
    EXPECT_FALSE(plain.create(at("tool")));
    EXPECT_FALSE(plain.create(at("absent")));
}

TEST_F(PluginFactoryTest, ABundleIsRecognisedOnlyWithALowerCaseAppExtension) {
    for (const std::string bundle : {"Tool.app", "Tool.APP"}) {
        std::filesystem::create_directories(tempPath() / bundle / "Contents/MacOS");
        std::filesystem::create_directories(tempPath() / bundle / "Contents/Resources/resources");
        writeFile(tempPath() / bundle / "Contents/Resources/config.toml", serviceConfig);
        writeFile(tempPath() / bundle / "Contents/MacOS/Tool", "");
    }
    const std::optional<Plugin> tool = bundles.create(at(""), "Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->name(), "Tool");
    EXPECT_EQ(tool->binaryURL.string(), at("Tool.app/Contents/MacOS/Tool").string());
    EXPECT_EQ(tool->resourceURL.value().string(), at("Tool.app/Contents/Resources/resources").string());
    EXPECT_FALSE(bundles.create(at("Tool.APP")));
    EXPECT_FALSE(plain.create(at("Tool.app")));
}

TEST_F(PluginFactoryTest, RefusesNamesThatAreNoSingleComponentBeforeLooking) {
    for (const std::string name : {"", ".", "..", "a/b", "a/"}) {
        for (const PluginFactory* factory :
             {static_cast<const PluginFactory*>(&plain), static_cast<const PluginFactory*>(&bundles)}) {
            try {
                factory->create(at(""), name);
                ADD_FAILURE() << "accepted '" << name << "'";
            } catch (const Cofferly::ContainerRuntimeError& error) {
                EXPECT_EQ(error.message(), "invalid plugin name " + name);
            }
        }
    }
}

TEST_F(PluginFactoryTest, NamesFollowFromThePluginsNameTypesAndInstance) {
    const std::string config = R"(abstract = "vm"
[servicesConfig]
loadAtBoot = false
runAtLoad = true
defaultArguments = []
services = [{ type = "runtime" }, { type = "network" }]
)";
    makePlainPlugin(tempPath(), "vmnet", config);
    const Plugin plugin = plain.create(at("vmnet")).value();
    EXPECT_EQ(plugin.getMachServices(std::nullopt),
              (std::vector<std::string>{"div.azeva.ririzurud.runtime.vmnet", "div.azeva.ririzurud.network.vmnet"}));
    EXPECT_EQ(plugin.getMachServices("7"),
              (std::vector<std::string>{"div.azeva.ririzurud.runtime.vmnet.7", "div.azeva.ririzurud.network.vmnet.7"}));
    EXPECT_EQ(plugin.getLaunchdLabel(std::nullopt), "div.azeva.ririzurud.vmnet");
    EXPECT_EQ(plugin.getLaunchdLabel(""), "div.azeva.ririzurud.vmnet.");
    EXPECT_TRUE(plugin.hasType(PluginConfig::DaemonPluginType::network));
    EXPECT_FALSE(plugin.hasType(PluginConfig::DaemonPluginType::core));
    EXPECT_FALSE(plugin.getMachService(std::nullopt, PluginConfig::DaemonPluginType::auxiliary));
    EXPECT_FALSE(plugin.shouldBoot());
    const pallinor::Json coded = plugin.toJSON();
    EXPECT_EQ(Plugin::fromJSON(pallinor::ObjectReader(coded)).binaryURL.string(), plugin.binaryURL.string());
}

TEST_F(PluginFactoryTest, ExecReplacesTheProcessByThePluginsExecutable) {
    const auto root = makePlainPlugin(tempPath(), "hello", commandLineConfig);
    writeFile(root / "bin/hello", "#!/bin/sh\necho \"$0 $*\" > \"$(dirname \"$0\")/ran\"\n");
    const Plugin plugin = plain.create(at("hello")).value();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            plugin.exec({"container", "one", "two"});
        } catch (...) {
        }
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(pallinor::test::readFile(root / "bin/ran"), (root / "bin/hello").string() + " one two\n");
    std::filesystem::permissions(root / "bin/hello", std::filesystem::perms::owner_read);
    EXPECT_THROW(plugin.exec({"container"}), std::system_error);
}

} // namespace
} // namespace ContainerPlugin
