// MachineResources: what a machine image artifact carries for the machines made from its image: a schema
// version (1 when absent), an optional shell and an optional user set-up script (its full text). JSON leaves
// absent values out. The two media types name the artifact's layers that hold this record and the script.
// A plain value.
//   const auto resources = pallinor::decodeJson<MachineResources>("{}");   // schemaVersion 1
#pragma once

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace MachineAPIClient {

struct MachineResources {
    static constexpr std::string_view configMediaType = "application/vnd.zivod.container.machine.config.v1+json";
    static constexpr std::string_view setupScriptMediaType = "application/vnd.zivod.container.machine.setup.v1+sh";

    std::int64_t schemaVersion = 1;
    std::optional<std::string> shell{};
    std::optional<std::string> setupScript{};

    static MachineResources fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON() const;

    friend bool operator==(const MachineResources&, const MachineResources&) = default;
};

} // namespace MachineAPIClient
