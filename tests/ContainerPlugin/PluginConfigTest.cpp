#include "ContainerPlugin/PluginConfig.h"
#include "ContainerPlugin/TomlDocument.h"
#include "app/base/JsonWriter.h"
#include "app/process/RealCLIProcessRunner.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace ContainerPlugin {
namespace {

using pallinor::FilePath;

struct ConfigRow {
    std::string name;
    std::string fileName;
    std::string content;
    std::string expected; // the record as JSON, "nothing", or a part of the error
};

class PluginConfigTest : public pallinor::test::TemporaryDirectoryTest,
                         public ::testing::WithParamInterface<ConfigRow> {};

TEST_P(PluginConfigTest, ReadsTheFileOrSaysWhyNot) {
    const auto path = tempPath() / GetParam().fileName;
    pallinor::test::writeFile(path, GetParam().content);
    std::string outcome;
    try {
        const std::optional<PluginConfig> config = PluginConfig::read(FilePath(path.string()));
        outcome = config ? pallinor::dumpJson(config->toJSON()) + (config->isCLI() ? " cli" : " service") : "nothing";
    } catch (const std::exception& error) {
        outcome = error.what();
    }
    EXPECT_NE(outcome.find(GetParam().expected), std::string::npos) << outcome;
}

const std::string services = R"(abstract = "net"
author = "me"
[servicesConfig]
loadAtBoot = true
runAtLoad = false
defaultArguments = ["--x"]
services = [{ type = "runtime", description = "vm" }, { type = "network" }]
)";

INSTANTIATE_TEST_SUITE_P(
    Files, PluginConfigTest,
    ::testing::Values(
        ConfigRow{"only_abstract_is_a_command_line_plugin", "config.toml", "abstract = \"hi\"\n",
                  R"({"abstract":"hi"} cli)"},
        ConfigRow{
            "services_in_toml", "config.toml", services,
            R"({"abstract":"net","author":"me","servicesConfig":{"loadAtBoot":true,"runAtLoad":false,)"
            R"("services":[{"type":"runtime","description":"vm"},{"type":"network"}],"defaultArguments":["--x"]}} service)"},
        ConfigRow{
            "empty_services_in_json", "config.json",
            R"({"abstract":"a","servicesConfig":{"loadAtBoot":false,"runAtLoad":true,"services":[],"defaultArguments":[]}})",
            R"({"abstract":"a","servicesConfig":{"loadAtBoot":false,"runAtLoad":true,"services":[],"defaultArguments":[]}} service)"},
        ConfigRow{"missing_default_arguments", "config.toml",
                  "abstract = \"a\"\n[servicesConfig]\nloadAtBoot = true\nrunAtLoad = true\nservices = []\n",
                  "servicesConfig.defaultArguments"},
        ConfigRow{
            "service_type_in_capitals", "config.json",
            R"({"abstract":"a","servicesConfig":{"loadAtBoot":false,"runAtLoad":true,"services":[{"type":"Runtime"}],"defaultArguments":[]}})",
            "servicesConfig.services[0].type"},
        ConfigRow{"integer_where_text_belongs", "config.toml", "abstract = 3\n", "abstract"},
        ConfigRow{"toml_syntax_error", "config.toml", "abstract = \n", ""},
        ConfigRow{"extension_in_capitals", "config.TOML", "abstract = \"hi\"\n", "nothing"},
        ConfigRow{"toml_that_is_not_utf8", "config.toml", "abstract = \"\xff\"\n", "nothing"}),
    pallinor::test::CaseName());

TEST_F(PluginConfigTest, ATomlDocumentReadsAsPythonsTomllibReadsIt) {
    const auto path = tempPath() / "config.toml";
    pallinor::test::writeFile(path, services + "ratio = 0.5\ncount = -7\n");
    const pallinor::CLICommandResult python = pallinor::RealCLIProcessRunner().run(
        "/usr/bin/python3",
        {"-c", "import json,sys,tomllib; print(json.dumps(tomllib.load(open(sys.argv[1],'rb')), sort_keys=True))",
         path.string()},
        std::nullopt, std::nullopt, 30.0);
    ASSERT_EQ(python.exitCode, 0) << python.stderr;
    const pallinor::Json ours = parseTomlDocument(pallinor::test::readFile(path), path.string());
    EXPECT_EQ(nlohmann::json::parse(python.stdout), nlohmann::json::parse(ours.dump()));
    EXPECT_THROW(parseTomlDocument("when = 1979-05-27\n", "dated.toml"), pallinor::DecodingError);
}

} // namespace
} // namespace ContainerPlugin
