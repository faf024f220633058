// OCIImageConfig: an image's configuration as the OCI image specification writes it, with the process defaults
// (OCIExecConfig), the layer list (rootfs) and the history. `created` stays text: the specification allows any
// RFC 3339 form and this system only shows it. Unknown keys are ignored. Plain values.
//   const auto config = pallinor::decodeJson<OCIImageConfig>(blob);
//   if (config.config && config.config->cmd) ...
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Cofferly {

struct OCIExecConfig {
    std::optional<std::string> user{};
    // Objects whose members map to empty objects in the specification; kept as their keys, in order.
    std::optional<std::vector<std::string>> exposedPorts{};
    std::optional<std::vector<std::string>> env{};
    std::optional<std::vector<std::string>> entrypoint{};
    std::optional<std::vector<std::string>> cmd{};
    std::optional<std::vector<std::string>> volumes{};
    std::optional<std::string> workingDir{};
    std::optional<std::map<std::string, std::string>> labels{};
    std::optional<std::string> stopSignal{};
    std::optional<bool> argsEscaped{};

    static OCIExecConfig fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct OCIRootFS {
    std::string type = "layers";
    std::vector<std::string> diffIDs{};

    static OCIRootFS fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct OCIHistory {
    std::optional<std::string> created{};
    std::optional<std::string> createdBy{};
    std::optional<std::string> author{};
    std::optional<std::string> comment{};
    std::optional<bool> emptyLayer{};

    static OCIHistory fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

struct OCIImageConfig {
    std::optional<std::string> created{};
    std::optional<std::string> author{};
    std::string architecture{};
    std::string os{};
    std::optional<std::string> osVersion{};
    std::optional<std::vector<std::string>> osFeatures{};
    std::optional<std::string> variant{};
    std::optional<OCIExecConfig> config{};
    OCIRootFS rootfs{};
    std::optional<std::vector<OCIHistory>> history{};

    static OCIImageConfig fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;
};

} // namespace Cofferly
