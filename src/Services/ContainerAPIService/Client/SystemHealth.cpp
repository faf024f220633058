/*
 * Converts the API server's health answer from JSON and back. Both directions use the same keys,
 * so a renamed key must change in fromJSON() and toJSON() together.
 */
#include "Services/ContainerAPIService/Client/SystemHealth.h"

#include "app/base/JsonWriter.h"
#include "app/base/URIReference.h"

namespace ContainerAPIClient {
namespace {

// Checks the text but returns it unchanged. The value's own reader is kept so that a bad text can
// be reported through it as dataCorrupted. A URI reference may also be relative, so passing does
// not prove that a scheme is present.
std::string requiredURL(const pallinor::ObjectReader& reader, std::string_view key) {
    const pallinor::ValueReader value = reader.required<pallinor::ValueReader>(key);
    std::string text = value.read<std::string>();
    if (!pallinor::isURIReference(text)) {
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, "not a URL: " + text);
    }
    return text;
}

} // namespace

SystemHealth SystemHealth::fromJSON(const pallinor::ObjectReader& reader) {
    // Taken as a plain path, without the URL check that the other two roots go through.
    const std::optional<std::string> logRoot = reader.optional<std::string>("logRoot");
    // Designated initializers must follow the order of the fields in the struct, and the keys are
    // read in that order.
    return {.appRoot = requiredURL(reader, "appRoot"),
            .installRoot = requiredURL(reader, "installRoot"),
            .logRoot = logRoot ? std::optional<std::filesystem::path>(*logRoot) : std::nullopt,
            .apiServerVersion = reader.required<std::string>("apiServerVersion"),
            .apiServerCommit = reader.required<std::string>("apiServerCommit"),
            .apiServerBuild = reader.required<std::string>("apiServerBuild"),
            .apiServerAppName = reader.required<std::string>("apiServerAppName")};
}

pallinor::Json SystemHealth::toJSON() const {
    const std::optional<std::string> logRootText =
        logRoot ? std::optional<std::string>(logRoot->string()) : std::nullopt;
    return pallinor::ObjectWriter()
        .set("appRoot", appRoot)
        .set("installRoot", installRoot)
        .setOptional("logRoot", logRootText)
        .set("apiServerVersion", apiServerVersion)
        .set("apiServerCommit", apiServerCommit)
        .set("apiServerBuild", apiServerBuild)
        .set("apiServerAppName", apiServerAppName)
        .take();
}

} // namespace ContainerAPIClient
