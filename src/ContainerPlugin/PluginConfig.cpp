/*
 * Decodes plug-in configurations from files and JSON values and encodes them again. read chooses
 * the decoder by the file's extension; TOML is first parsed into a Json document, so it goes
 * through the same key lookups as JSON. PluginConfig::fromJSON then decodes the optional service
 * section, which decodes its services and their types. One table maps service types to texts in
 * both directions, which keeps reading and writing in step.
 */
#include "ContainerPlugin/PluginConfig.h"

#include "ContainerPlugin/TomlDocument.h"
#include "app/base/JsonWriter.h"
#include "app/base/Utf8.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace ContainerPlugin {

using pallinor::Json;
using pallinor::ObjectReader;
using pallinor::ObjectWriter;

namespace {

// A new enumerator needs a row here and a larger array size; without the row typeText gives "" for
// it and decoding refuses its text. The texts also go into Mach service names, so changing one
// renames the services.
constexpr std::array<std::pair<PluginConfig::DaemonPluginType, const char*>, 4> typeTexts = {{
    {PluginConfig::DaemonPluginType::runtime, "runtime"},
    {PluginConfig::DaemonPluginType::network, "network"},
    {PluginConfig::DaemonPluginType::core, "core"},
    {PluginConfig::DaemonPluginType::auxiliary, "auxiliary"},
}};

} // namespace

std::string typeText(PluginConfig::DaemonPluginType type) {
    for (const auto& [known, text] : typeTexts) {
        if (known == type) {
            return text;
        }
    }
    // Reached only for a value that has no row in the table.
    return "";
}

void fromJSON(const pallinor::ValueReader& value, PluginConfig::DaemonPluginType& type) {
    const std::string text = value.read<std::string>();
    for (const auto& [known, knownText] : typeTexts) {
        // Compared exactly: "network" is known, "Network" is refused.
        if (text == knownText) {
            type = known;
            return;
        }
    }
    // type is not written on this path, so the caller's value stays as it was.
    value.fail(pallinor::DecodingError::Kind::dataCorrupted, "unknown plugin service type '" + text + "'");
}

Json toJSON(PluginConfig::DaemonPluginType type) {
    return typeText(type);
}

PluginConfig::Service PluginConfig::Service::fromJSON(const ObjectReader& reader) {
    return Service{reader.required<DaemonPluginType>("type"), reader.optional<std::string>("description")};
}

Json PluginConfig::Service::toJSON() const {
    return ObjectWriter().set("type", type).setOptional("description", description).take();
}

PluginConfig::ServicesConfig PluginConfig::ServicesConfig::fromJSON(const ObjectReader& reader) {
    // Once the section is present all four keys are required, so a service without default
    // arguments still has to give an empty list.
    return ServicesConfig{reader.required<bool>("loadAtBoot"), reader.required<bool>("runAtLoad"),
                          reader.required<std::vector<Service>>("services"),
                          reader.required<std::vector<std::string>>("defaultArguments")};
}

Json PluginConfig::ServicesConfig::toJSON() const {
    return ObjectWriter()
        .set("loadAtBoot", loadAtBoot)
        .set("runAtLoad", runAtLoad)
        .set("services", services)
        .set("defaultArguments", defaultArguments)
        .take();
}

PluginConfig PluginConfig::fromJSON(const ObjectReader& reader) {
    // The absence of servicesConfig carries meaning: isCLI, shouldBoot and launchd registration
    // all decide by it.
    return PluginConfig{reader.required<std::string>("abstract"), reader.optional<std::string>("author"),
                        reader.optional<ServicesConfig>("servicesConfig")};
}

Json PluginConfig::toJSON() const {
    return ObjectWriter()
        .set("abstract", abstract)
        .setOptional("author", author)
        .setOptional("servicesConfig", servicesConfig)
        .take();
}

std::optional<PluginConfig> PluginConfig::read(const pallinor::FilePath& configFile) {
    // With an error code exists does not throw, so a path that cannot be examined counts as no
    // file.
    std::error_code error;
    if (!std::filesystem::exists(configFile.string(), error)) {
        return std::nullopt;
    }
    std::ifstream stream(configFile.string(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A failed open sets the fail bit without the end bit, so a file that exists but cannot be
    // opened gives nothing instead of being decoded as empty text.
    if (!stream.good() && !stream.eof()) {
        return std::nullopt;
    }
    // extension() keeps the dot and the letter case: "config.toml" gives ".toml", while
    // "config.TOML" matches neither branch and ends at the last return.
    const std::string extension = std::filesystem::path(configFile.string()).extension().string();
    if (extension == ".toml") {
        // Comes before parsing, so ill-formed bytes give nothing and the parser sees only valid
        // UTF-8.
        if (!pallinor::isValidUtf8(bytes)) {
            return std::nullopt;
        }
        const Json document = parseTomlDocument(bytes, configFile.string());
        return fromJSON(ObjectReader(document));
    }
    if (extension == ".json") {
        return pallinor::decodeJson<PluginConfig>(bytes);
    }
    return std::nullopt;
}

} // namespace ContainerPlugin
