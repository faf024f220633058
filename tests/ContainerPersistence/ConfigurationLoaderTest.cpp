#include "ContainerPersistence/ConfigurationLoader.h"
#include "Cofferly/ContainerRuntimeError.h"
#include "ContainerPersistence/JsonRecordDecoder.h"
#include "app/base/JsonWriter.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace ContainerPersistence {
namespace {

namespace fs = std::filesystem;
using Cofferly::ContainerRuntimeError;
using pallinor::FilePath;
using pallinor::test::writeFile;

struct DNSPluginConfig {
    static constexpr const char* pluginId = "dns";
    std::int64_t port = 2053;

    static DNSPluginConfig decode(const Decoder& decoder) {
        return {decoder.container()->decodeIfPresent<std::int64_t>("port").value_or(2053)};
    }
    pallinor::Json toJSON() const { return pallinor::ObjectWriter().set("port", port).take(); }
};

struct UnnamedPluginConfig : DNSPluginConfig {
    static constexpr const char* pluginId = "";
    static UnnamedPluginConfig decode(const Decoder&) { return {}; }
};

class ConfigurationLoaderTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        environment.set("CONTAINER_APP_ROOT", (tempPath() / "app").string());
        environment.set("CONTAINER_INSTALL_ROOT", (tempPath() / "install").string());
    }

    // A TOML fixture, checked to be TOML by python's own reader.
    FilePath fixture(const std::string& name, const std::string& toml) const {
        const fs::path path = tempPath() / name;
        writeFile(path, toml);
        const pallinor::CLICommandResult python = pallinor::RealCLIProcessRunner().run(
            "/usr/bin/python3", {"-c", "import sys,tomllib; tomllib.load(open(sys.argv[1],'rb'))", path.string()},
            std::nullopt, std::nullopt, 30.0);
        EXPECT_EQ(python.exitCode == 0, toml.find("= \n") == std::string::npos) << python.stderr;
        return FilePath(path.string());
    }

    static std::string messageOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const ContainerRuntimeError& error) {
            EXPECT_EQ(error.code(), ContainerRuntimeError::Code::invalidArgument);
            return error.message();
        }
        return "no error";
    }

    pallinor::test::EnvironmentChanges environment;
};

TEST_F(ConfigurationLoaderTest, WithoutFilesTheDefaultsApplyAsFromAnEmptyDocument) {
    EXPECT_EQ(ConfigurationLoader::load().toJSON(), decodeJsonRecord<ContainerSystemConfig>("{}").toJSON());
    EXPECT_EQ(ConfigurationLoader::defaultConfigFiles().front().string(),
              (tempPath() / "app/config/config.toml").string());
    EXPECT_EQ(ConfigurationLoader::load({FilePath((tempPath() / "none.toml").string())}).toJSON(),
              ContainerSystemConfig().toJSON());
}

TEST_F(ConfigurationLoaderTest, PrecedenceGoesKeyByKeyAndAMissingFileIsSkipped) {
    const FilePath missing((tempPath() / "missing.toml").string());
    const FilePath first = fixture("a.toml", "[build]\ncpus = 6\n[container]\ncpus = 8\n");
    const FilePath second = fixture("b.toml", "[build]\ncpus = 3\nrosetta = false\n");
    const ContainerSystemConfig onlySecond = ConfigurationLoader::load({missing, second});
    EXPECT_EQ(onlySecond.build().cpus(), 3);
    const ContainerSystemConfig both = ConfigurationLoader::load({first, second});
    EXPECT_EQ(both.build().cpus(), 6);
    EXPECT_FALSE(both.build().rosetta());
    EXPECT_EQ(both.container().cpus(), 8);
    EXPECT_EQ(both.container().memory(), ContainerConfig::defaultMemory());
}

TEST_F(ConfigurationLoaderTest, NamesTheFileThatDoesNotParseAndTheValueThatDoesNotDecode) {
    const FilePath broken = fixture("broken.toml", "[build]\ncpus = \n");
    const FilePath valid = fixture("valid.toml", "[container]\ncpus = \"eight\"\n");
    EXPECT_TRUE(messageOf([&] {
                    ConfigurationLoader::load({valid, broken});
                }).starts_with("failed to load configuration from '" + broken.string() + "': "));
    EXPECT_EQ(messageOf([&] { ConfigurationLoader::load({valid}); }),
              "failed to decode configuration: type mismatch at container.cpus: Expected Int at \"container.cpus\" "
              "but found a value of a different type.");
    const FilePath kernel = fixture("kernel.toml", "[kernel]\nurl = \"not a url\"\n");
    EXPECT_EQ(messageOf([&] { ConfigurationLoader::load({kernel}); }),
              "failed to decode configuration: data corrupted at kernel.url: invalid kernel URL 'not a url'");
}

TEST_F(ConfigurationLoaderTest, APluginReadsOnlyItsOwnTable) {
    const FilePath file = fixture("plugin.toml", "port = 1\n[plugin.dns]\nport = 53\n[plugin.other]\nport = 2\n");
    EXPECT_EQ(ConfigurationLoader::loadForPlugin<DNSPluginConfig>({file}).port, 53);
    const FilePath wrong = fixture("wrong.toml", "[plugin.dns]\nport = \"x\"\n");
    EXPECT_EQ(messageOf([&] { ConfigurationLoader::loadForPlugin<DNSPluginConfig>({wrong}); }),
              "failed to decode plugin configuration for 'dns': type mismatch at port: Expected Int at \"port\" but "
              "found a value of a different type.");
    EXPECT_EQ(messageOf([] { ConfigurationLoader::loadForPlugin<UnnamedPluginConfig>(); }),
              "plugin id must not be empty");
}

TEST_F(ConfigurationLoaderTest, TheReadOnlyCopyReplacesTheOldOneWholeAndLeavesNothingBehind) {
    const FilePath root((tempPath() / "app").string());
    const fs::path destination = tempPath() / "app/config/config.toml";
    ConfigurationLoader::copyConfigurationToReadOnly(FilePath((tempPath() / "absent.toml").string()), root);
    EXPECT_FALSE(fs::exists(destination.parent_path()));

    const FilePath source = fixture("user.toml", "[dns]\ndomain = \"test\"\n");
    fs::create_directories(destination.parent_path());
    writeFile(destination, "old");
    fs::permissions(destination, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ConfigurationLoader::copyConfigurationToReadOnly(source, root);
    EXPECT_EQ(pallinor::test::readFile(destination), "[dns]\ndomain = \"test\"\n");
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ConfigurationLoader::load().dns().domain(), "test");

    fs::create_directory(tempPath() / "a-folder");
    EXPECT_ANY_THROW(
        ConfigurationLoader::copyConfigurationToReadOnly(FilePath((tempPath() / "a-folder").string()), root));
    EXPECT_EQ(pallinor::test::fileNamesIn(destination.parent_path()), std::vector<std::string>{"config.toml"});
}

} // namespace
} // namespace ContainerPersistence
