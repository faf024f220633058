// SystemHealth: what the API server answers a ping with: the roots of its application data and installation
// (URL texts, each a URI reference), the root of its logs when it has one, and the version, commit, build and
// application name of the server. JSON keys are the field names; "logRoot" (the path's text) is left out when
// absent and read as absent when missing or null; the rest are required. A plain value.
//   SystemHealth health = ClientHealthCheck::ping(std::chrono::seconds(2));
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ContainerAPIClient {

struct SystemHealth {
    std::string appRoot;
    std::string installRoot;
    std::optional<std::filesystem::path> logRoot;
    std::string apiServerVersion;
    std::string apiServerCommit;
    std::string apiServerBuild;
    std::string apiServerAppName;

    static SystemHealth fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace ContainerAPIClient
