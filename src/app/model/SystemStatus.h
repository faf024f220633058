// SystemStatus: the state of a runtime: the object `container system status --format json` prints, and the
// engine state the Docker command-line runner reports ("running", "stopped" or "unknown"). Read-only JSON:
// "status" is a required string, other keys are ignored; DecodingError otherwise. A plain value.
//   decodeJson<SystemStatus>(R"({"status":"running","apiServerVersion":"1.0"})").status;   // "running"
#pragma once

#include "app/base/JsonReader.h"

#include <string>

namespace pallinor {

struct SystemStatus {
    std::string status{};

    static SystemStatus fromJSON(const ObjectReader& reader) { return {reader.required<std::string>("status")}; }
};

} // namespace pallinor
